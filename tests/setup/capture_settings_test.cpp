// The text forms of the capture settings, and the small rules of the
// office and connection dialogs, without widgets.
#include "zeltwin/setup/capture_settings.h"
#include "zeltwin/setup/frm_setup_office.h"
#include "zeltwin/setup/properties.h"

#include <gtest/gtest.h>

using zeltwin::LineMapBoxes;

namespace {

const LineMapBoxes kDefaults = {"1", "40", "30"};

// A stored entry is trimmed as a whole and then split at commas into line, column and length. Only
// an empty or all-blank entry falls back to the defaults. A short entry leaves its missing boxes
// empty.
TEST(LineMapEntry, SplitsIntoLineColumnAndLength)
{
    struct Case {
        const char* stored;
        LineMapBoxes shown;
    };
    // For "1,2,3,4", the split stops after two commas, so the length box gets "3,4" unchanged.
    const Case cases[] = {
        {"1,49,30", {"1", "49", "30"}},
        {"  9,2,25  ", {"9", "2", "25"}},          // the whole entry is trimmed
        {"1, 49 ,30", {"1", " 49 ", "30"}},         // the parts are not
        {"1,2,3,4", {"1", "2", "3,4"}},             // the length takes the rest
        {"1,,30", {"1", "", "30"}},
        {"", {"1", "40", "30"}},
        {"   ", {"1", "40", "30"}},
        // Fewer commas than the form has: the missing parts stay empty.
        {"5", {"5", "", ""}},
        {"5,6", {"5", "6", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltwin::splitLineMapEntry(QString::fromLatin1(c.stored), kDefaults), c.shown) << c.stored;
    }
}

// Joining trims each box's inner edges and collapses runs of blanks to one space. The first box's
// leading blanks and the last box's trailing blanks survive, as " 7,8,9 " shows. Three empty boxes
// still give two commas.
TEST(LineMapEntry, JoinTrimsTheMiddleAndCollapsesBlanks)
{
    EXPECT_EQ(zeltwin::joinLineMapEntry({"1", " 49 ", "30"}), QStringLiteral("1,49,30"));
    EXPECT_EQ(zeltwin::joinLineMapEntry({"1  2", "3", "4   5"}), QStringLiteral("1 2,3,4 5"));
    EXPECT_EQ(zeltwin::joinLineMapEntry({" 7", "8", "9 "}), QStringLiteral(" 7,8,9 "));
    EXPECT_EQ(zeltwin::joinLineMapEntry({"", "", ""}), QStringLiteral(",,"));
}

// The packed form is eight fields split at '|'. A blank field takes its default: the given folder,
// " M " for either key, "0" and "1" for the offsets, an empty marker and line end, and BEG. Keys
// and the marker are upper-cased with their spaces kept. Only END sets the marker at the end. A
// non-numeric line end such as "abc" becomes "10".
TEST(SpoolSetting, ReadFillsBlankFieldsWithTheirDefaults)
{
    const QString folder = QStringLiteral("/opt/zelt/Spool");
    struct Case {
        const char* packed;
        zeltwin::SpoolFields shown;
    };
    const Case cases[] = {
        {"", {folder, " M ", "0", " M ", "1", "", false, ""}},
        {"/var/Spool/Print| M |0| M |0", {"/var/Spool/Print", " M ", "0", " M ", "0", "", false, ""}},
        // Keys and marker are codes, upper-cased; the folder keeps its case.
        {"/srv/spool/claims| x |3|data|2| ~claim~ |end|13 10",
         {"/srv/spool/claims", " X ", "3", "DATA", "2", " ~CLAIM~ ", true, "13 10"}},
        {"  |   |  |   |  |    |  |  9 ", {folder, " M ", "0", " M ", "1", "", false, "9"}},
        {"/s|K|1|D|2|M|BEG|abc", {"/s", "K", "1", "D", "2", "M", false, "10"}},
        {"/s|K|1|D|2|M| END |   ", {"/s", "K", "1", "D", "2", "M", true, ""}},
    };
    for (const Case& c : cases) {
        const auto f = zeltwin::readSpoolSetting(QString::fromLatin1(c.packed), folder);
        EXPECT_EQ(f.folder, c.shown.folder) << c.packed;
        EXPECT_EQ(f.indexKey, c.shown.indexKey) << c.packed;
        EXPECT_EQ(f.indexOffset, c.shown.indexOffset) << c.packed;
        EXPECT_EQ(f.dataKey, c.shown.dataKey) << c.packed;
        EXPECT_EQ(f.dataOffset, c.shown.dataOffset) << c.packed;
        EXPECT_EQ(f.marker, c.shown.marker) << c.packed;
        EXPECT_EQ(f.markerAtEnd, c.shown.markerAtEnd) << c.packed;
        EXPECT_EQ(f.eolChars, c.shown.eolChars) << c.packed;
    }
}

// Packing trims the folder, offsets, marker and line end but writes keys as typed. Any '|' is
// dropped from a field, so "A|B" becomes "AB" and the string always has exactly seven separators.
TEST(SpoolSetting, PackKeepsKeysAsTypedAndNeverShiftsAField)
{
    zeltwin::SpoolFields f{" /srv/spool ", " M ", " 0 ", "DATA ", " 1", " ~CLM~ ", false, " 13 10 "};
    EXPECT_EQ(zeltwin::packSpoolSetting(f), QStringLiteral("/srv/spool| M |0|DATA |1|~CLM~|BEG|13 10"));
    f.markerAtEnd = true;
    f.marker = QStringLiteral("A|B");
    f.indexKey = QStringLiteral("|K|");
    const QString packed = zeltwin::packSpoolSetting(f);
    EXPECT_EQ(packed, QStringLiteral("/srv/spool|K|0|DATA |1|AB|END|13 10"));
    EXPECT_EQ(packed.count(QLatin1Char('|')), 7);
}

// Only exact upper-case matches count, so "con" and "TXTX" are not reserved, and neither is an
// empty id.
TEST(OfficeRules, ReservedSiteIdsAreExactUpperCaseCodes)
{
    for (const char* code : {"TXT", "INI", "SCR", "ZLT", "EXE", "BAT", "COM", "DAT", "DLL", "ICO", "DOC", "PIF", "CFG",
                             "RPT", "CON"})
        EXPECT_TRUE(zeltwin::isReservedSiteId(QString::fromLatin1(code))) << code;
    for (const char* code : {"ABC", "con", "TX1", "TXTX", ""})
        EXPECT_FALSE(zeltwin::isReservedSiteId(QString::fromLatin1(code))) << code;
}

// A leading whole number from 1 to 50 keeps the stored text and selects index number minus one.
// For example, "2.5" reads as 2, giving index 1 + 1 = 2. Zero, 51, negatives, blanks and
// non-numbers show "5" at index 4.
TEST(ConnectionRules, DialAttemptsOutOfRangeShowFive)
{
    struct Case {
        const char* stored;
        const char* kept;
        int index;
    };
    const Case cases[] = {
        {"0", "5", 4}, {"51", "5", 4}, {"abc", "5", 4}, {"", "5", 4}, {"-3", "5", 4},
        {"1", "1", 0}, {"7", "7", 6}, {"50", "50", 49}, {"7 x", "7 x", 6}, {"2.5", "2.5", 2},
    };
    for (const Case& c : cases) {
        const auto choice = zeltwin::dialAttemptsChoice(QString::fromLatin1(c.stored));
        EXPECT_EQ(choice.text, QString::fromLatin1(c.kept)) << c.stored;
        EXPECT_EQ(choice.index, c.index) << c.stored;
    }
}

} // namespace
