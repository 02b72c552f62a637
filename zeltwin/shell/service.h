#pragma once
// The settings of one ZeltWin session, and the binary settings file that
// holds them (Zelt.cfg, and the fallback Zelt.zlt).
//
// File layout, little-endian: a signed 16-bit version (1), then one record
// per setting in record order: an unsigned 16-bit type tag (3), a signed
// 32-bit length N, and N bytes of Windows-1252 text. FileName and Dirty are
// not stored.

#include <QString>
#include <array>
#include <vector>

// The settings in the order of their records in the file.
#define ZELT_SERVICE_SETTINGS(X) \
    X(Name) X(Account) X(Production) X(Device) X(DialAttempts) X(Number) \
    X(UploadPath) X(DownloadPath) X(Compress) X(ClaimDelete) X(ZeroByte) \
    X(Printer) X(PrinterPort) X(RepMethod) X(RepFormat) X(CleanCR) \
    X(LinesPerClaim) X(PatNameFormat) X(LinesToSkip) X(PayerName) \
    X(PatientName) X(DateOfService) X(ClaimTotal) X(MaxLinesToPrint) \
    X(SpoolFolder) X(SpoolClaimQty) X(StateUploadPath) X(StateCompress) \
    X(StateDelete) X(StateZeroByte) X(StateMaxLinesToPrint) X(StateRepMethod) \
    X(StateRepFormat) X(StateCleanCR) X(LinesPerState) X(StatePatNameFormat) \
    X(StateLinesToSkip) X(StatePatientName) X(StateDateOfService) X(StateTotal) \
    X(StateSpoolFolder) X(SpoolStateQty) X(Protocol) X(Phone) X(LoginName) \
    X(Password) X(Browser) X(AutoLogin) X(WebSite) X(TrackMsg)

class CService {
public:
    enum class Setting {
#define ZELT_SETTING_ENUM(name) name,
        ZELT_SERVICE_SETTINGS(ZELT_SETTING_ENUM)
#undef ZELT_SETTING_ENUM
    };
    static constexpr int kSettingCount = 50;

    // `programFolder` is where Save puts Zelt.zlt when FileName is empty;
    // by default the folder of the running program.
    explicit CService(QString programFolder = QString());

    // Plain getters and setters, one pair per setting.
#define ZELT_SETTING_ACCESSORS(name) \
    QString name() const { return value(Setting::name); } \
    void set##name(const QString& text) { store(Setting::name, text); }
    ZELT_SERVICE_SETTINGS(ZELT_SETTING_ACCESSORS)
#undef ZELT_SETTING_ACCESSORS

    QString value(Setting setting) const { return values_[size_t(setting)]; }

    // Stores through the setter of that setting (with its rules).
    void store(Setting setting, const QString& text);

    static const char* settingName(Setting setting);

    const QString& FileName() const { return fileName_; }
    // Also marks the object changed.
    void setFileName(const QString& path);

    bool Dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }

    // Writes the settings file named by FileName (Zelt.zlt in the program
    // folder when empty). The file is replaced as a whole, readable by its
    // owner only (it holds the web password). False when anything failed,
    // also when a setting holds a character the file cannot store (see
    // unstorableSettings): the old file is then left as it was.
    bool Save();

    // The settings, in record order, whose text holds a character that has
    // no Windows-1252 byte. A file saved with them would hold something
    // else, so Save refuses them.
    std::vector<Setting> unstorableSettings() const;

    // Reads the settings file at `path`. A missing file is created empty and
    // loads as fifty empty settings; a file of version 2 or later changes no
    // setting. A damaged file (bad tag, bad length, cut short) is refused:
    // false, nothing changed.
    bool Load(const QString& path);

    // Whether the last Load refused the file because its records are
    // damaged (rather than because it could not be opened or read).
    bool LastLoadFoundDamage() const { return lastLoadDamaged_; }

    // The bytes Save writes for the current settings (only when every
    // setting is storable).
    QByteArray serialize() const;

private:
    std::array<QString, kSettingCount> values_;
    QString fileName_;
    QString programFolder_;
    bool dirty_ = false;
    bool lastLoadDamaged_ = false;
};
