#pragma once
// qdecp.ini in the program folder: the extractor working folder and
// whether claim lists include pretreatment estimates.

#include "qdecp/error_reporter.h"
#include "qdecp/front_end_state.h"

#include <QString>

namespace qdecp {

namespace keys {
inline const QString kAppSection = QStringLiteral("ECP App");
inline const QString kPathKey = QStringLiteral("Path");
inline const QString kPteSection = QStringLiteral("PTE Claims");
inline const QString kRetrieveKey = QStringLiteral("Retrieve");
} // namespace keys

class QdecpSettings {
public:
    QdecpSettings(FrontEndState& state, ErrorReporter& reporter);

    // The value, or the empty text; cut to 254 characters as the old
    // 255-character buffer did.
    QString GetIniVal(const QString& section, const QString& key);

    // Stores the value; a refused write is reported, nothing more.
    void SetIniVal(const QString& section, const QString& key, const QString& value);

    QString iniPath() const;

    // Whether SetIniVal could store the text in qdecp.ini as the file is
    // now (Windows-1252, or UTF-8 when a user saved it so).
    bool canStore(const QString& text) const;

private:
    FrontEndState& state_;
    ErrorReporter& reporter_;
};

// The working folder a Path setting names: a leading "~" stands for the
// user's home folder, as in a shell ("~/ZeltWork"); anything else is taken
// as it stands.
QString workFolderFromSetting(const QString& setting);

// The folder part (part 16) or the file-name part (part 0) of a full path;
// any other part gives the path unchanged. `noSlash` drops the separator
// that ends the folder part, except for the root folder itself. A path
// without any separator has an empty folder part and is all file name.
QString ParsePath(const QString& sFullPathName, int part, bool noSlash = false);

} // namespace qdecp
