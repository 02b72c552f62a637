#pragma once
// Turns a free-text patient name (from a captured page or a claim report
// line) into first name, middle initial and last name, in the order the
// practice's software writes names: "LFM" (last, first, middle) or "FML".
// Titles, suffixes and particles are handled the way the listings have
// always shown them.

#include <QString>

namespace platform { class Prompter; }

namespace zeltwin::listing {

struct PatientNameParts {
    QString first;
    QString middle; // one letter (or hyphen), or empty
    QString last;
};

// FormatPatientName. `name` is left holding the cleaned text of the last
// pass. An order other than "LFM" or "FML" is refused with a message box
// (on every call) and gives empty parts.
PatientNameParts FormatPatientName(QString& name, const QString& order, platform::Prompter& prompter);

} // namespace zeltwin::listing
