#pragma once
// The claim page image: the text picture of one printed claim form, 63 rows
// of 140 8-bit characters held as one block, row after row. Both extractors
// fill it at fixed rows and columns; the scrambled claim file carries it.

#include <QByteArray>
#include <QByteArrayView>

namespace common {

class ClaimPage {
public:
    static constexpr int kRows = 63;
    static constexpr int kColumns = 140;
    static constexpr int kCells = kRows * kColumns;
    static constexpr char kBlank = ' ';
    static constexpr char kFormFeed = '\f';
    static constexpr char kCheckMark = 'X';

    // A new page is already cleared.
    ClaimPage();

    // A page holding exactly `cells` (8820 characters, as a reader of the
    // claim file rebuilds it); a block of another size gives a cleared page.
    static ClaimPage fromCells(const QByteArray& cells);

    // All cells blank, then the form feed at the start of the last row.
    void clear();

    // Places `value` from (row, column) onward, left-aligned: at most `width`
    // characters, the cells after it keep what they held. A line break in the
    // value is placed as a blank, so it can never shift the rows of the page.
    void place(int row, int column, QByteArrayView value, int width);

    // Places all of `value`; a long value runs on over the following cells
    // (into the next rows) and is cut at the last cell of the page.
    void placeWhole(int row, int column, QByteArrayView value);

    // Puts the check mark "X" into one cell.
    void mark(int row, int column);

    char at(int row, int column) const;

    // One row of 140 characters.
    QByteArrayView row(int row) const;

    // `length` characters from (row, column), for tests and readers.
    QByteArray text(int row, int column, int length) const;

    const QByteArray& cells() const { return cells_; }

private:
    // Copies at most `limit` characters of `value` from cell `start`, never
    // past the last cell; a cell outside the page places nothing.
    void copyInto(qsizetype start, QByteArrayView value, qsizetype limit);

    QByteArray cells_;
};

} // namespace common
