#pragma once
// The hand-off of an unattended send to the clearinghouse web site: the
// user's browser is started on a local page that forwards to one address
// that logs on and names the prepared claim or statement file; the web site
// leaves a verification file beside the batch (GoodClaimZLT.dat,
// GoodStateZLT.dat). Where it was to delete or empty the file instead,
// which a browser cannot, the program clears the batch's part of the file
// itself once the user has seen the batch on the TRACKING page. Unless the
// tracking message is switched off, the user is asked after two seconds
// whether the upload worked, and the files are checked.

#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/prompter.h"
#include "start_up_windows.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/send_result.h"
#include "zeltwin/shell/service.h"

#include <functional>

namespace zeltwin::app {

// The browser to start: the `Browser` setting when it names an existing
// file (or a program found on the search path), else `defaultBrowser`.
QString chooseBrowser(const QString& browserSetting, const QString& defaultBrowser);

// The query parts of the request, built from the prepared batch.
struct WebRequest {
    QString claimFolder;      // folder of the claim file, with its separator
    QString statementFolder;  // folder of the statement file, with its separator
    QString cpath, cret, spath, sret;
};

// Builds the parts. The claim side asks for the verification file when
// `ClaimDelete` is "0"; the statement side when `StateDelete` and
// `StateZeroByte` are both "0", and sends a statement path only for a
// statement send of a file (not a folder).
WebRequest buildWebRequest(const CService& settings, const ProgramState& state, const PreparedBatch& batch);

// The one argument given to the browser: the log-on address with the
// user name, password, auto-login word and the query parts. Values are
// percent-encoded so that a "&", "#" or blank in them cannot change the
// request.
QString webAddress(const CService& settings, const WebRequest& request);

struct WebHandOffServices {
    const CService& settings;  // the unattended run's own settings object
    ProgramState& state;
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::Launcher& launcher;
    UploadQuestion& question;
    std::function<void()> showMainWindow;
    // The desktop's own opener, used when the `Browser` setting names none.
    QString defaultBrowser;
    // Where the page that forwards the browser goes; empty for the user's
    // runtime folder.
    QString pageFolder = {};
};

enum class HandOffEnd {
    Done,        // the unattended run goes on to its end
    Interactive  // the browser could not be found: the run went interactive
};

// `batch` is what the unattended send prepared.
HandOffEnd handOffToWebSite(const WebHandOffServices& services, const PreparedBatch& batch);

// The failure of starting the browser (or another program of the start-up):
// the message, Unattended and InSession cleared, the main window shown.
void turnInteractiveAfterStartFailure(const WebHandOffServices& services);

} // namespace zeltwin::app
