#pragma once
// The settings a new installation starts from (an empty Zelt.cfg), and the
// smaller first-run set used when Zelt.cfg cannot be read at all.

#include <QString>

class CService;

namespace zeltwin {

// The web browser the hand-off starts unless the user names another.
inline constexpr const char* kDefaultBrowser = "/usr/bin/xdg-open";

// The print-spool capture settings: the spool folder, then the index key,
// index offset, data key and data offset, each after a "|".
QString defaultSpoolSettings(const QString& programFolder);

struct DefaultContext {
    QString programFolder;
    QString appDataFolder;  // the user's application-data folder; empty when unknown
    QString printerName;    // the current (default) printer's device name
};

// Stores every default through the setters and creates the Reports folder
// (`reportsFolder`) and the Backup folder under the program folder when
// missing. Account, Device and PrinterPort are left alone; Dirty is the
// caller's business.
void DoDefault(CService& service, const QString& reportsFolder, const DefaultContext& context);

struct FirstRunContext {
    QString programFolder;
    QString reportsFolder;
    QString deviceName;     // the telephony control's current device
};

// The values stored when the settings file could not be opened; every
// other setting is left as it is (empty in a new object).
void applyFirstRunValues(CService& service, const FirstRunContext& context);

} // namespace zeltwin
