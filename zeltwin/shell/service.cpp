/*
 * Keeps the fifty settings as texts in record order and converts them to and from the binary
 * settings file. Setters pass through store, which normalises the path settings. Save checks that
 * every setting encodes in Windows-1252, serializes the settings, replaces the file and clears the
 * dirty flag. Load reads the whole file and parses the records into a temporary array. Only on
 * success does it replace the values and take the path as FileName, without marking the object
 * changed.
 */
#include "service.h"

#include "platform/ansi_text.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "platform/whole_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <optional>

namespace {

constexpr qint16 kVersion = 1;
constexpr quint16 kTextTag = 3;
// Each record header is a 2-byte tag followed by a 4-byte length.
constexpr qint64 kRecordHeader = 6;
// No settings file of ours comes near this; a larger one is not ours.
constexpr qint64 kLargestSettingsFile = 16 * 1024 * 1024;

const QLatin1Char kSep(platform::kSeparator);

using Values = std::array<QString, CService::kSettingCount>;

// The settings in a file's bytes; nullopt when the records are damaged.
// An empty file is fifty empty settings.
std::optional<Values> parseRecords(const QByteArray& bytes)
{
    Values out;
    if (bytes.isEmpty()) return out;
    // The first two bytes are the version, which versionOf reads. A one-byte file cannot hold it
    // and counts as damaged.
    qint64 pos = 2;
    if (bytes.size() < pos) return std::nullopt;
    for (auto& value : out) {
        if (bytes.size() - pos < kRecordHeader) return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + pos);
        const quint16 tag = qFromLittleEndian<quint16>(p);
        const qint32 length = qFromLittleEndian<qint32>(p + 2);
        pos += kRecordHeader;
        // A negative length, or one running past the end, is damage. Bytes after the fiftieth
        // record are ignored.
        if (tag != kTextTag || length < 0 || length > bytes.size() - pos) return std::nullopt;
        value = platform::fromAnsi(QByteArrayView(bytes.constData() + pos, length));
        pos += length;
    }
    return out;
}

qint16 versionOf(const QByteArray& bytes)
{
    if (bytes.size() < 2) return 0;
    return qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(bytes.constData()));
}

} // namespace

CService::CService(QString programFolder) : programFolder_(std::move(programFolder))
{
    // Without a running application the folder stays empty.
    if (programFolder_.isEmpty() && QCoreApplication::instance())
        programFolder_ = QCoreApplication::applicationDirPath();
}

const char* CService::settingName(Setting setting)
{
    static const char* const names[] = {
#define ZELT_SETTING_NAME(name) #name,
        ZELT_SERVICE_SETTINGS(ZELT_SETTING_NAME)
#undef ZELT_SETTING_NAME
    };
    // No range check is made: the enum and this array come from the same list, so any valid
    // Setting indexes it.
    return names[size_t(setting)];
}

void CService::store(Setting setting, const QString& text)
{
    QString v = text;
    switch (setting) {
    case Setting::DownloadPath:
        // Example: a download folder given without a closing separator gets one. The upload paths
        // lose a single trailing separator, so two trailing separators become one.
        if (!v.endsWith(kSep)) v += kSep;
        break;
    case Setting::UploadPath:
    case Setting::StateUploadPath:
        if (v.endsWith(kSep)) v.chop(1);
        break;
    default:
        break;
    }
    values_[size_t(setting)] = v;
}

void CService::setFileName(const QString& path)
{
    fileName_ = path;
    dirty_ = true;
}

QByteArray CService::serialize() const
{
    QByteArray out;
    // One buffer serves both the 2-byte version and each 6-byte record header.
    uchar header[kRecordHeader];
    qToLittleEndian<qint16>(kVersion, header);
    out.append(reinterpret_cast<const char*>(header), 2);
    for (const QString& value : values_) {
        const QByteArray text = platform::toAnsi(value);
        qToLittleEndian<quint16>(kTextTag, header);
        qToLittleEndian<qint32>(qint32(text.size()), header + 2);
        out.append(reinterpret_cast<const char*>(header), kRecordHeader);
        out.append(text);
    }
    return out;
}

std::vector<CService::Setting> CService::unstorableSettings() const
{
    std::vector<Setting> found;
    // Index order equals record order, so the cast back to Setting is valid for all fifty indexes.
    for (size_t i = 0; i < values_.size(); ++i)
        if (!platform::isAnsiText(values_[i])) found.push_back(Setting(i));
    return found;
}

bool CService::Save()
{
    if (fileName_.isEmpty()) fileName_ = platform::joinPath(programFolder_, QStringLiteral("Zelt.zlt"));
    // A path saved with "?" for what it cannot hold names another folder
    // at the next start: better no file than a wrong one.
    if (!unstorableSettings().empty()) return false;
    // A returned error means the write failed; dirty_ then keeps its value.
    if (platform::writeWholeFile(platform::pathForWriting(fileName_), serialize(), platform::NewFileAccess::OwnerOnly))
        return false;
    dirty_ = false;
    return true;
}

bool CService::Load(const QString& path)
{
    lastLoadDamaged_ = false;
    if (path.isEmpty()) return false;
    QFile file(platform::pathForWriting(path));
    if (!file.exists()) {
        // A missing file is created empty and readable and writable by its owner only. Since it is
        // closed again, it loads as empty bytes.
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
    } else if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A file that is too large is refused without being called damaged.
    if (file.isOpen() && file.size() > kLargestSettingsFile) return false;
    const QByteArray bytes = file.isOpen() ? file.readAll() : QByteArray();
    if (file.isOpen() && file.error() != QFileDevice::NoError) return false;

    // Empty or one-byte contents give version 0 and go on to parsing. Version 2 or later keeps the
    // current values yet still succeeds.
    if (versionOf(bytes) <= kVersion) {
        auto values = parseRecords(bytes);
        if (!values) {
            lastLoadDamaged_ = true;
            return false;
        }
        values_ = std::move(*values);
    }
    // FileName is set directly rather than through setFileName, so loading never marks the object
    // changed.
    fileName_ = path;
    return true;
}
