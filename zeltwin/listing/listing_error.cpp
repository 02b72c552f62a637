/*
 * Builds listing errors from their numbers, turns them into message-box text, and reads settings
 * as numbers that fail with those same errors. makeListingError maps each known number to its
 * runtime description and any other number to the generic application-defined text. printerError
 * adds the printer's last error as the cause. showPrintingError puts the text in a box titled
 * "Printer Error".
 */
#include "listing_error.h"

#include "platform/basic_runtime.h"
#include "platform/printer.h"
#include "platform/prompter.h"

namespace zeltwin::listing {

ListingError makeListingError(int number)
{
    using namespace listing_errors;
    switch (number) {
    case kInvalidCall: return {number, QStringLiteral("Invalid procedure call or argument"), {}};
    case kOverflow: return {number, QStringLiteral("Overflow"), {}};
    case kDivisionByZero: return {number, QStringLiteral("Division by zero"), {}};
    case kTypeMismatch: return {number, QStringLiteral("Type mismatch"), {}};
    case kFileNotFound: return {number, QStringLiteral("File not found"), {}};
    case kDeviceIo: return {number, QStringLiteral("Device I/O error"), {}};
    case kPastEndOfFile: return {number, QStringLiteral("Input past end of file"), {}};
    case kPathFileAccess: return {number, QStringLiteral("Path/File access error"), {}};
    case kPrinterError: return {number, QStringLiteral("Printer error"), {}};
    default: return {number, QStringLiteral("Application-defined or object-defined error"), {}};
    }
}

ListingError printerError(const platform::Printer& printer)
{
    ListingError error = makeListingError(listing_errors::kPrinterError);
    error.cause = printer.lastError();
    return error;
}

QString printingErrorText(const ListingError& error)
{
    // Only 482 swaps its description for fixed advice. A \r starts a new line, and \r\r leaves an
    // empty line before the cause.
    const QString text = error.number == listing_errors::kPrinterError
                             ? QStringLiteral("Printer Error\rPlease fix printer problem then try again.")
                             : error.description;
    return error.cause.isEmpty() ? text : text + QStringLiteral("\r\r") + error.cause;
}

void showPrintingError(platform::Prompter& prompter, const ListingError& error)
{
    prompter.message(printingErrorText(error), platform::Buttons::Ok, platform::Icon::Exclamation,
                     QStringLiteral("Printer Error"));
}

double settingNumber(const QString& text)
{
    bool ok = false;
    // The text is trimmed before parsing. For example " 12.5 " gives 12.5, while "12a" or an empty
    // setting throws 13.
    const double value = platform::basic::Trim(text).toDouble(&ok);
    if (!ok) throw makeListingError(listing_errors::kTypeMismatch);
    return value;
}

int settingInteger(const QString& text)
{
    // A non-number has already failed with 13. A value CInt cannot hold becomes overflow 6; for
    // example 40000 throws, as it is beyond 16 bits.
    const auto value = platform::basic::CInt(settingNumber(text));
    if (!value) throw makeListingError(listing_errors::kOverflow);
    return *value;
}

} // namespace zeltwin::listing
