/*
 * Reads and writes qdecp.ini in the program folder through platform::IniFile, and turns Path
 * settings and full paths into their parts. GetIniVal and SetIniVal both store the ini path in the
 * shared state's sFSOFile before touching the file, so that state names qdecp.ini while the access
 * runs.
 */
#include "qdecp_settings.h"

#include "platform/ini_file.h"

#include <QDir>

namespace qdecp {
namespace {
constexpr qsizetype kMaxValueLength = 254;
}

QdecpSettings::QdecpSettings(FrontEndState& state, ErrorReporter& reporter) : state_(state), reporter_(reporter) {}

QString QdecpSettings::iniPath() const { return state_.programFolder.file(QStringLiteral("qdecp.ini")); }

bool QdecpSettings::canStore(const QString& text) const { return platform::IniFile(iniPath()).canStore(text); }

QString QdecpSettings::GetIniVal(const QString& section, const QString& key)
{
    state_.sFSOFile = iniPath();
    return platform::IniFile(state_.sFSOFile).readString(section, key).left(kMaxValueLength);
}

void QdecpSettings::SetIniVal(const QString& section, const QString& key, const QString& value)
{
    state_.sFSOFile = iniPath();
    platform::IniFile ini(state_.sFSOFile);
    // Only a failed write is reported, with number 0 and an empty context.
    if (ini.writeString(section, key, value)) return;
    reporter_.report(QStringLiteral("Failed to update initialization file for - Section: ") + section +
                         QStringLiteral(", Key: ") + key + QStringLiteral(", Value: ") + value,
                     0, QString());
}

QString workFolderFromSetting(const QString& setting)
{
    if (setting == QLatin1String("~")) return QDir::homePath();
    // For example, "~/ZeltWork" becomes the home folder joined with "ZeltWork". "~user" and "x~"
    // are kept as they stand.
    if (setting.startsWith(QLatin1String("~/"))) return platform::joinPath(QDir::homePath(), setting.mid(2));
    return setting;
}

QString ParsePath(const QString& sFullPathName, int part, bool noSlash)
{
    if (sFullPathName.isEmpty()) return QString();
    const qsizetype at = sFullPathName.lastIndexOf(QLatin1Char(platform::kSeparator));
    switch (part) {
    case 16: {
        if (at < 0) return QString();
        if (!noSlash) return sFullPathName.left(at + 1);
        // With '/' as separator, "/a/b.txt" gives "/a/", or "/a" with noSlash. "/b.txt" gives "/"
        // either way.
        return at == 0 ? sFullPathName.left(1) : sFullPathName.left(at);
    }
    case 0:
        // With no separator, at is -1, so mid(0) returns the whole name.
        return sFullPathName.mid(at + 1);
    default:
        return sFullPathName;
    }
}

} // namespace qdecp
