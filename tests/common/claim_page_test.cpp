/*
 * Checks ClaimPage as a grid of 140-column rows. A new or cleared page is blank except for a form
 * feed that opens the last row. place cuts a value at a width, while placeWhole runs on into later
 * rows. Line breaks become blanks, writes off the page are dropped, and bytes above 127 are kept.
 */
#include "common/claim_page.h"

#include <gtest/gtest.h>

using common::ClaimPage;

TEST(ClaimPage, NewPageIsBlankWithFormFeedStartingTheLastRow)
{
    ClaimPage page;
    QByteArray expected(ClaimPage::kCells, ' ');
    // The cell index is row times 140 plus column, so 62 * 140 is the first cell of the last row.
    expected[62 * 140] = '\f';
    EXPECT_EQ(page.cells(), expected);
}

TEST(ClaimPage, ClearWipesEarlierClaim)
{
    ClaimPage page;
    page.placeWhole(62, 0, "xyz");
    page.mark(0, 0);
    page.clear();
    EXPECT_EQ(page.cells(), ClaimPage().cells());
}

TEST(ClaimPage, PlaceCutsAtWidthAndKeepsCellsAfterIt)
{
    ClaimPage page;
    page.placeWhole(1, 50, QByteArray(40, '#'));
    page.place(1, 50, "ABCDEFGHIJ", 4);
    EXPECT_EQ(page.text(1, 50, 6), "ABCD##");
    // Width 32 is longer than "xy", yet only two cells change, because place does not pad.
    page.place(1, 50, "xy", 32);
    EXPECT_EQ(page.text(1, 50, 6), "xyCD##");
}

TEST(ClaimPage, WholeValueRunsIntoNextRowAndStopsAtLastCell)
{
    ClaimPage page;
    // Column 130 plus 10 cells reaches column 140, so "abc" starts row 55.
    page.placeWhole(54, 130, QByteArray("0123456789") + "abc");
    EXPECT_EQ(page.text(54, 130, 10), "0123456789");
    EXPECT_EQ(page.text(55, 0, 4), "abc ");

    page.placeWhole(62, 135, "1234567890");
    EXPECT_EQ(page.text(62, 135, 5), "12345");
    EXPECT_EQ(page.cells().size(), ClaimPage::kCells);
}

TEST(ClaimPage, LineBreaksInValuesBecomeBlanks)
{
    ClaimPage page;
    page.placeWhole(54, 0, "first\r\nsecond");
    page.place(6, 0, "Doe\n, J", 38);
    EXPECT_EQ(page.text(54, 0, 14), "first  second ");
    EXPECT_EQ(page.text(6, 0, 8), "Doe , J ");
}

TEST(ClaimPage, CellsOutsideThePageAreIgnored)
{
    ClaimPage page;
    const QByteArray before = page.cells();
    page.place(63, 0, "x", 1);
    page.place(-1, 0, "x", 1);
    page.place(0, 140, "x", 1);
    page.placeWhole(0, -1, "x");
    page.mark(70, 3);
    // Width 0 writes nothing.
    page.place(0, 0, "x", 0);
    EXPECT_EQ(page.cells(), before);
}

TEST(ClaimPage, CharactersAbove127AreKept)
{
    ClaimPage page;
    page.place(5, 50, "M\xfcller \xe9", 32);
    EXPECT_EQ(page.text(5, 50, 8), "M\xfcller \xe9");
}
