/*
 * Fixed texts the program shows about itself. The version comes from the ZELT_VERSION macro, which
 * the build must define, or compilation stops. Multi-line texts use CR LF, which labelText turns
 * into breaks a label shows.
 */
#include "product_info.h"

#ifndef ZELT_VERSION
#error "ZELT_VERSION must come from the build"
#endif

namespace zeltwin::product {

QString version() { return QStringLiteral(ZELT_VERSION); }

QString productName() { return QStringLiteral("ZeltWin V") + version(); }

QString companyName() { return QStringLiteral("Zelt EDI Systems, Inc."); }

QString legalNotice() { return QStringLiteral("Copyright (C) Zelt EDI Systems, Inc. All rights reserved."); }

QString postalAddress()
{
    return QStringLiteral("1200 Harbor Point Drive, Suite 400\r\nRiverton, OR 97000");
}

QString contactLines()
{
    return QStringLiteral("Telephone: (800) 555-0142\r\nFax: (800) 555-0143\r\nE-mail: support@zelt.example");
}

} // namespace zeltwin::product
