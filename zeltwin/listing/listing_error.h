#pragma once
// A failure inside a listing carries the number and description of the
// runtime the practice's programs were written for, because the printing
// error message shows the description (and a fixed text for error 482).
// Thrown by the output channel and the readers, caught by each listing.

#include <QString>

namespace platform {
class Printer;
class Prompter;
} // namespace platform

namespace zeltwin::listing {

struct ListingError {
    int number = 0;
    QString description;
    // The printer's own words on what failed (a full disk under a PDF file);
    // empty when it had none.
    QString cause;
};

namespace listing_errors {
inline constexpr int kInvalidCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIo = 57;
inline constexpr int kPastEndOfFile = 62;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPrinterError = 482;
} // namespace listing_errors

ListingError makeListingError(int number);
// The printer's error (482), with the printer's own words on it.
ListingError printerError(const platform::Printer& printer);

// The message box of a printing error: title "Printer Error", exclamation
// icon; fixed wording for the printer's own error, else the description;
// then the cause, where the printer gave one.
QString printingErrorText(const ListingError& error);
void showPrintingError(platform::Prompter& prompter, const ListingError& error);

// A setting read as a number the way the listings need it: blanks around
// a decimal number are allowed; anything else is a type mismatch.
double settingNumber(const QString& text);
// The same rounded half to even into 16 bits (overflow beyond).
int settingInteger(const QString& text);

} // namespace zeltwin::listing
