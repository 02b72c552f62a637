#pragma once
// What the program says about itself: its version (taken from the build),
// its product name, its maker and how to reach the maker. The splash, About
// and Contact boxes and the per-user settings store read these.

#include <QString>

namespace zeltwin::product {

// "9.00": the suite's version as the build gives it.
QString version();

// "ZeltWin V9.00".
QString productName();

QString companyName();
QString legalNotice();

// The maker's postal address: street line, CR LF, city line.
QString postalAddress();

// Telephone, fax and e-mail lines separated by CR LF.
QString contactLines();

} // namespace zeltwin::product
