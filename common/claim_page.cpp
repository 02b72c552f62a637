/*
 * Keeps the page as one row-major block in which cell (row, column) sits at row * 140 + column;
 * each writer checks its start cell with inside() and leaves a call off the page without effect.
 */
#include "claim_page.h"

#include <algorithm>

namespace common {

namespace {

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool inside(int row, int column)
{
    return row >= 0 && row < ClaimPage::kRows && column >= 0 && column < ClaimPage::kColumns;
}

qsizetype cellIndex(int row, int column)
{
    return qsizetype(row) * ClaimPage::kColumns + column;
}

} // namespace

ClaimPage::ClaimPage() : cells_(kCells, kBlank)
{
    clear();
}

ClaimPage ClaimPage::fromCells(const QByteArray& cells)
{
    ClaimPage page;
    if (cells.size() == kCells) page.cells_ = cells;
    return page;
}

void ClaimPage::clear()
{
    cells_.fill(kBlank, kCells);
    // cellIndex(62, 0) = 62 * 140 = 8680, the first cell of the last row.
    cells_[cellIndex(kRows - 1, 0)] = kFormFeed;
}

void ClaimPage::copyInto(qsizetype start, QByteArrayView value, qsizetype limit)
{
    // Clamping to the cells left stops a long value at the page's end: placeWhole at (62, 130)
    // with 20 characters starts at 8810 and copies min(20, 20, 10) = 10.
    const qsizetype count = std::min({value.size(), limit, qsizetype(kCells) - start});
    for (qsizetype i = 0; i < count; ++i) {
        const char c = value[i];
        cells_[start + i] = isLineBreak(c) ? kBlank : c;
    }
}

void ClaimPage::place(int row, int column, QByteArrayView value, int width)
{
    if (!inside(row, column) || width <= 0) return;
    copyInto(cellIndex(row, column), value, width);
}

void ClaimPage::placeWhole(int row, int column, QByteArrayView value)
{
    if (!inside(row, column)) return;
    copyInto(cellIndex(row, column), value, value.size());
}

void ClaimPage::mark(int row, int column)
{
    if (!inside(row, column)) return;
    cells_[cellIndex(row, column)] = kCheckMark;
}

char ClaimPage::at(int row, int column) const
{
    return inside(row, column) ? cells_[cellIndex(row, column)] : '\0';
}

QByteArrayView ClaimPage::row(int row) const
{
    if (row < 0 || row >= kRows) return {};
    return QByteArrayView(cells_).sliced(cellIndex(row, 0), kColumns);
}

QByteArray ClaimPage::text(int row, int column, int length) const
{
    if (!inside(row, column) || length <= 0) return {};
    const qsizetype start = cellIndex(row, column);
    // The length is clamped the same way, so a request running past the last cell answers fewer
    // characters.
    return cells_.mid(start, std::min<qsizetype>(length, kCells - start));
}

} // namespace common
