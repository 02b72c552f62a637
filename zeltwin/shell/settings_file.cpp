#include "settings_file.h"

#include "default_settings.h"
#include "platform/whole_file.h"
#include "unstorable_settings.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zeltwin {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

QString programTitle() { return QString::fromLatin1(kProgramTitle); }

// Whether two files hold the same bytes, read a piece at a time.
bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 kPiece = 64 * 1024;
    while (!first.atEnd())
        if (first.read(kPiece) != second.read(kPiece)) return false;
    return second.atEnd();
}

// Whether an earlier start kept a copy with exactly this file's bytes.
bool damagedCopyExists(const QFileInfo& damaged)
{
    const QString pattern = damaged.completeBaseName() + QStringLiteral("-damaged-*.") + damaged.suffix();
    const QFileInfoList copies = damaged.absoluteDir().entryInfoList({pattern}, QDir::Files);
    return std::any_of(copies.begin(), copies.end(), [&](const QFileInfo& copy) {
        return sameBytes(damaged.absoluteFilePath(), copy.absoluteFilePath());
    });
}

// A settings file that cannot be read is copied beside itself under a
// dated name before anything can be saved over it, and the user is told
// where the copy is. The same damage found again at a later start, before
// the user has set up the office anew, has its copy and was said already.
void keepDamagedSettings(const QString& path, const SettingsFileContext& ctx)
{
    const QFileInfo damaged(path);
    if (damagedCopyExists(damaged)) return;
    const QString copy = platform::joinPath(
        damaged.absolutePath(), damaged.completeBaseName() + QStringLiteral("-damaged-")
                                    + ctx.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.')
                                    + damaged.suffix());
    QString text = QStringLiteral("The settings in ") + path
                   + QStringLiteral(" could not be read, so the program starts with first-run settings.\r");
    if (const auto error = platform::copyWholeFile(path, copy))
        text += QStringLiteral("A copy of the damaged file could not be kept (") + platform::describe(*error)
                + QStringLiteral("); saving the settings will replace it.");
    else
        text += QStringLiteral("The damaged file was kept as ") + copy + QLatin1Char('.');
    ctx.prompter.message(text, Buttons::Ok, Icon::Exclamation, programTitle());
}

// Settings filled in from the folders the program runs in may hold
// characters the settings file cannot store; saving refuses them, so the
// user learns at once why, and what to do, rather than when closing.
void warnOfUnstorableSettings(const CService& settings, const SettingsFileContext& ctx)
{
    const QString text = unstorableSettingsWarning(settings, ctx.programFolder.path());
    if (!text.isEmpty()) ctx.prompter.message(text, Buttons::Ok, Icon::Exclamation, programTitle());
}

} // namespace

void LoadSettingsFile(CService& s, const QString& path, const QString& currentDevice,
                      const SettingsFileContext& ctx)
{
    if (!s.Load(path)) {
        if (s.LastLoadFoundDamage()) keepDamagedSettings(path, ctx);
        applyFirstRunValues(s, {ctx.programFolder.path(), ctx.state.ReportsFolder, currentDevice});
        // Keep the object on Zelt.cfg, so that a later save goes where the
        // next start reads; naming the file is not a change of the setup.
        const bool dirty = s.Dirty();
        s.setFileName(path);
        s.setDirty(dirty);
    }
    if (s.LoginName().isEmpty() || s.Password().isEmpty()) ctx.state.Unattended = false;
    if (QFileInfo(path).size() == 0) {
        DoDefault(s, ctx.state.ReportsFolder, {ctx.programFolder.path(), ctx.appDataFolder, ctx.printerName});
        s.setDirty(true);
    }
    warnOfUnstorableSettings(s, ctx);
}

bool SaveSettingsOnClose(CService& s, const SettingsFileContext& ctx)
{
    const Answer a = ctx.prompter.message(
        QStringLiteral("The setup has changed.\rWould you like to save the changes?"), Buttons::YesNoCancel,
        Icon::Question, s.Name());
    if (a == Answer::No) return true;
    if (a != Answer::Yes) return false;
    if (s.Account().isEmpty()) {
        ctx.prompter.message(QStringLiteral("The Zelt site ID has not been entered so the changes cannot be saved"),
                             Buttons::Ok, Icon::None, programTitle());
        return false;
    }
    if (s.Account() == QLatin1String("TMP")) {
        ctx.prompter.message(
            QStringLiteral("The Office site ID needs to be set up.\rPlease set up in \"Setup--Office\""),
            Buttons::Ok, Icon::Information, programTitle());
        return false;
    }
    if (!s.Save()) {
        // The changes would be lost: say so and keep the window open.
        ctx.prompter.message(settingsNotSavedMessage(s, ctx.programFolder.path(), QStringLiteral("close again")),
                             Buttons::Ok, Icon::Exclamation, programTitle());
        return false;
    }
    return true;
}

} // namespace zeltwin
