/*
 * Rebuilds claim pages from a scrambled claim file. The first kRows bytes are a header giving the
 * row order; in the Masked style they are unmasked first, and the header is refused unless each
 * entry is below kRows and none repeats. RowReader then decodes every later byte with a key index
 * that runs on across rows and claims, cutting a row at each decoded CR LF. Every kRows rows make
 * one page, and the f-th row read goes to page row permutation[f].
 */
#include "claim_file_decoder.h"

namespace testing_support {

using common::ClaimPage;

namespace {

class RowReader {
public:
    RowReader(const QByteArray& bytes, const common::LinePermutation& permutation)
        : bytes_(bytes), permutation_(permutation), position_(ClaimPage::kRows)
    {
    }

    bool atEnd() const { return position_ >= bytes_.size(); }

    // Decodes one row up to its CR LF; false when the file ends first.
    bool readRow(QByteArray& row)
    {
        row.clear();
        while (position_ < bytes_.size()) {
            row.append(char(decodeNext()));
            if (row.endsWith("\r\n")) {
                row.chop(2);
                return true;
            }
        }
        return false;
    }

private:
    std::uint8_t decodeNext()
    {
        // Undoes c -> (c + perm[k] + 64) ^ mask modulo 256: with c = 255 and perm[k] = 10 the
        // stored sum is 73, and 73 - 10 - 64 wraps back to 255.
        const auto byte = std::uint8_t(bytes_[position_++]) ^ common::kScrambleMask;
        const auto plain = std::uint8_t(byte - permutation_[key_] - 64);
        key_ = (key_ + 1) % ClaimPage::kRows;
        return plain;
    }

    const QByteArray& bytes_;
    const common::LinePermutation& permutation_;
    qsizetype position_;
    int key_ = 0;
};

} // namespace

DecodedClaimFile decodeClaimFile(const QByteArray& bytes, common::HeaderStyle style)
{
    DecodedClaimFile result;
    // An empty file is a valid file with no claims.
    if (bytes.isEmpty()) {
        result.ok = true;
        return result;
    }
    if (bytes.size() < ClaimPage::kRows) {
        result.error = QStringLiteral("short header");
        return result;
    }
    std::array<bool, ClaimPage::kRows> seen{};
    for (int i = 0; i < ClaimPage::kRows; ++i) {
        const auto stored = std::uint8_t(bytes[i]);
        const auto entry = style == common::HeaderStyle::Masked ? std::uint8_t(stored ^ common::kScrambleMask) : stored;
        // kRows entries, all below kRows and none repeated, make a full permutation.
        if (entry >= ClaimPage::kRows || seen[entry]) {
            result.error = QStringLiteral("header is not an order of the 63 rows");
            return result;
        }
        seen[entry] = true;
        result.permutation[i] = entry;
    }
    RowReader reader(bytes, result.permutation);
    QByteArray row;
    while (!reader.atEnd()) {
        QByteArray cells(ClaimPage::kCells, ClaimPage::kBlank);
        for (int f = 0; f < ClaimPage::kRows; ++f) {
            if (!reader.readRow(row)) {
                result.error = QStringLiteral("claim %1 ends inside row %2").arg(result.pages.size() + 1).arg(f);
                return result;
            }
            // A longer row would spill into the next page row.
            if (row.size() > ClaimPage::kColumns) {
                result.error = QStringLiteral("row longer than the page");
                return result;
            }
            // The offset is the target row times kColumns.
            cells.replace(qsizetype(result.permutation[f]) * ClaimPage::kColumns, row.size(), row);
        }
        result.pages.push_back(ClaimPage::fromCells(cells));
    }
    result.ok = true;
    return result;
}

} // namespace testing_support
