#pragma once
// Turns a scrambled claim file back into its claim pages, the way the
// clearinghouse reads it: the header gives the row order, then each claim's
// rows are decoded one by one up to a decoded CR LF.

#include "common/claim_page.h"
#include "common/claim_scrambler.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace testing_support {

struct DecodedClaimFile {
    bool ok = false;
    QString error;
    common::LinePermutation permutation{};
    std::vector<common::ClaimPage> pages;
};

DecodedClaimFile decodeClaimFile(const QByteArray& bytes, common::HeaderStyle style);

} // namespace testing_support
