/*
 * Runs the send of an unattended start with a settings object of its own. When the report format
 * belongs to an outside claim-selection program, that program is started first under a wait window
 * and a hold message. Then the send procedure prepares the batch, which is handed to the web site
 * or reported as missing. The result tells the start-up whether the program ends or carries on
 * interactively.
 */
#include "unattended_run.h"

#include "claim_selection.h"
#include "web_hand_off.h"
#include "zeltwin/shell/default_settings.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <memory>

namespace zeltwin::app {

namespace {

using platform::Buttons;
using platform::Icon;

QString title() { return QString::fromLatin1(kProgramTitle); }

enum class SelectionEnd { Go, EndProgram, Interactive };

// The claim-selection program and the hold until the user has finished
// with it.
SelectionEnd runClaimSelection(const UnattendedServices& s, const WebHandOffServices& web, const QString& format,
                               bool listAfterSelect)
{
    // The wait window stays up through the file check and under the message boxes that follow.
    // Only a failed start hides it early, before the browser message, and otherwise it goes when
    // the function returns.
    auto wait = std::make_unique<frmWait>();
    if (claimSelectionFilesMissing(s.programFolder, format)) {
        s.prompter.message(missingFilesMessage(), Buttons::Ok, Icon::None, title());
        return SelectionEnd::EndProgram;
    }
    if (!startClaimSelection(s.launcher, s.programFolder, format)) {
        wait.reset();
        turnInteractiveAfterStartFailure(web);
        return SelectionEnd::Interactive;
    }
    s.prompter.message(holdMessage(listAfterSelect), Buttons::Ok, Icon::None, title());
    return SelectionEnd::Go;
}

} // namespace

QString holdMessage(bool listAfterSelect)
{
    return QStringLiteral("Please click on \"OK\" only AFTER you have completed the processing.\r\n")
           + (listAfterSelect ? QStringLiteral("A listing of the claims in the batch will then print.")
                              : QStringLiteral("Your Web browser will then open so you can upload your claims."));
}

RunEnd runUnattended(const UnattendedServices& s)
{
    // This settings object, not the main window's, is what `web` holds by reference, so it must
    // outlive every hand-off call below.
    CService own(s.programFolder.path());
    own.Load(s.settingsPath);
    const WebHandOffServices web{own,        s.state,    s.prompter,       s.clock,
                                 s.launcher, s.question, s.showMainWindow, QString::fromLatin1(kDefaultBrowser)};

    const QString format = own.RepFormat();
    const bool externalSelector = isClaimSelectionFormat(format);
    // "LIST" counts only with an outside selector, so the listing text of the hold is offered only
    // then.
    const bool listAfterSelect = externalSelector && own.RepMethod() == QLatin1String("LIST");
    // A statements-only run never starts the selector.
    if (externalSelector && !s.state.StatementsOnly) {
        switch (runClaimSelection(s, web, format, listAfterSelect)) {
        case SelectionEnd::EndProgram: return RunEnd::EndProgram;
        case SelectionEnd::Interactive: return RunEnd::Interactive;
        case SelectionEnd::Go: break;
        }
    }

    // Must be set before `doScript`, which sends in this mode; for example, StatementsOnly gives
    // "SENDSTATE".
    s.state.SessionMode = s.state.StatementsOnly ? QStringLiteral("SENDSTATE") : QStringLiteral("SEND");
    const PreparedBatch batch = s.doScript();

    if (batch.found) {
        if (handOffToWebSite(web, batch) == HandOffEnd::Interactive) return RunEnd::Interactive;
    } else if (!batch.heldBack) {
        s.prompter.message(QStringLiteral("No claim or statement batch found."), Buttons::Ok, Icon::Information,
                           title());
    }

    if (!s.mainWindowVisible()) return RunEnd::EndProgram;
    // Something showed the window (an error of the send): the user carries
    // on with it, and the window must then behave as in any interactive run.
    s.state.Unattended = false;
    s.state.InSession = false;
    return RunEnd::Interactive;
}

} // namespace zeltwin::app
