// Claims read many at a time come out as a read of each claim alone gives
// them: lines in entry order whatever the indexes and statistics, the last
// of several rows standing, keys read at their full width.

#include "common/claim_file_decoder.h"
#include "extractor_harness.h"

using testing_support::ExtractorTest;

namespace {

class ClaimReading : public ExtractorTest {
protected:
    void TearDown() override
    {
        if (IsSkipped()) return;
        const std::pair<const char*, const char*> indexes[] = {{"ledger_code", "Ledger History"},
            {"ledger_prim", "Ledger History"}, {"ledger_secd", "Ledger History"}, {"code_id", "Tx Code Defs"},
            {"person_id", "Person File"}};
        for (const auto& [index, table] : indexes) db().dropIndex(index, table);
        if (db().isSqlite()) db().exec("drop table if exists sqlite_stat1");
    }

    std::vector<common::ClaimPage> decodedPages()
    {
        const auto decoded = testing_support::decodeClaimFile(folder.read("ecsfile.txt"), common::HeaderStyle::Masked);
        EXPECT_TRUE(decoded.ok) << decoded.error.toStdString();
        return decoded.pages;
    }

    // Indexes on the ledger's keys and the codes, with the statistics of a
    // large ledger whose second claim key is 0 in most rows.
    void indexAndAnalyseTheLedger()
    {
        db().exec(R"(create index ledger_code on "Ledger History" ("Tx Code ID"))");
        db().exec(R"(create index ledger_prim on "Ledger History" ("Prim Submit ID"))");
        db().exec(R"(create index ledger_secd on "Ledger History" ("Secd Submit ID"))");
        db().exec(R"(create index code_id on "Tx Code Defs" ("Tx Code ID"))");
        db().analyse();
        // SQLite's planner is told what a large ledger looks like.
        if (!db().isSqlite()) return;
        db().exec("delete from sqlite_stat1");
        db().exec(R"(insert into sqlite_stat1 values ('Ledger History', 'ledger_code', '1000000 2000'),
                     ('Ledger History', 'ledger_prim', '1000000 25'),
                     ('Ledger History', 'ledger_secd', '1000000 10000'), ('Tx Code Defs', 'code_id', '600 1'))");
    }
};

TEST_F(ClaimReading, LinesComeInEntryOrderWhateverTheIndexesAndStatistics)
{
    db().addStandardClaim();
    db().exec(R"(delete from "Ledger History")");
    // Claim 124 is the secondary claim of 123; its codes were defined in
    // another order than its entries were made.
    db().copyClaim(123, 124);
    db().insert("Tx Code Defs", {{"Tx Code ID", 160}, {"Medical Code", "D2160"}, {"Description", "Amalgam three"}});
    db().insert("Tx Code Defs", {{"Tx Code ID", 391}, {"Medical Code", "D2391"}, {"Description", "Resin one"}});
    db().insert("Tx Code Defs", {{"Tx Code ID", 1110}, {"Medical Code", "D1110"}, {"Description", "Prophylaxis"}});
    const std::pair<int, const char*> entries[] = {{1110, "2009-02-10"}, {160, "2009-02-11"}, {391, "2009-02-12"}};
    for (const auto& [code, date] : entries)
        db().insert("Ledger History", {{"Prim Submit ID", 123}, {"Secd Submit ID", 124}, {"Patient Persion ID", 456},
                                       {"Tx Code ID", code}, {"Service date", date}, {"Total amount", "10"}});
    indexAndAnalyseTheLedger();
    // Read together with as many claims as a request reads at once.
    QByteArray selection = "123\r\n124\r\n";
    for (int id = 1000; id < 1000 + claimsReadAtOnce() - 2; ++id) {
        db().copyClaim(123, id);
        selection += QByteArray::number(id) + "\r\n";
    }

    run("c", selection);
    auto pages = decodedPages();
    ASSERT_EQ(qsizetype(pages.size()), claimsReadAtOnce());
    pages.resize(2);
    for (const auto& page : pages) {
        EXPECT_EQ(page.text(31, 0, 10), "02/10/2009");
        EXPECT_EQ(page.text(31, 34, 5), "D1110");
        EXPECT_EQ(page.text(32, 34, 5), "D2160");
        EXPECT_EQ(page.text(33, 34, 5), "D2391");
    }
    EXPECT_TRUE(folder.read("report.zlt").startsWith("Doe, Jane Q|Delta Mutual|02/10/2009| 145.50\r\n"
                                                     "Doe, Jane Q|Delta Mutual|02/10/2009| 145.50\r\n"));
}

TEST_F(ClaimReading, OfTwoPersonRowsTheLastStandsWhateverTheIndex)
{
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "not indexed");
        db().reset();
        db().addStandardClaim();
        db().insert("Person File", {{"Person ID", 456}, {"Last name", "Doe"}, {"First name", "Jane"},
                                    {"Address", "9 Oak Ave"}, {"Birthdate", "1970-05-04"}, {"Sex", 1}});
        if (indexed) db().exec(R"(create index person_id on "Person File" ("Person ID"))");
        run("c", "123\r\n");
        const auto pages = decodedPages();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].text(5, 50, 9), "9 Oak Ave");
    }
}

TEST_F(ClaimReading, KeysBeyond32BitsAreReadAtTheirFullWidth)
{
    // Read back through 32 bits, 4294967306 would be 10 and 5000000000
    // would be 705032704: each claim, patient and line must stay its own.
    db().addStandardClaim();
    db().exec(R"(update "Ins Claim Info" set "Submit ID" = 705032704, "Patient person ID" = 10)");
    db().exec(R"(update "Ledger History" set "Prim Submit ID" = 705032704, "Patient Persion ID" = 10)");
    db().exec(R"(update "Patient File" set "Person ID" = 10)");
    db().exec(R"(update "Person File" set "Person ID" = 10)");
    db().copyClaim(705032704, 5000000000, R"("Total submitted" = 1, "Patient person ID" = 4294967306)");
    db().insert("Patient File", {{"Person ID", qint64(4294967306)}, {"Full time Student", 0}, {"Prim relship to ins", 1}});
    db().insert("Person File", {{"Person ID", qint64(4294967306)}, {"Last name", "Wide"}, {"First name", "Will"},
                                {"Birthdate", "1980-01-01"}, {"Sex", 0}});
    db().insert("Ledger History", {{"Prim Submit ID", qint64(5000000000)}, {"Patient Persion ID", qint64(4294967306)},
                                   {"Tx Code ID", 150}, {"Service date", "2009-02-27"}, {"Total amount", "1"},
                                   {"Insurance status", 1}});

    run("c", "705032704\r\n5000000000\r\n");
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messageTexts().join("\n").toStdString();
    EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|02/20/2009| 145.50\r\n"
                                                       "Wide, Will |Delta Mutual|02/27/2009|   1.00\r\n");
    // Counted by the engine: the test's own reads go through the same driver.
    EXPECT_EQ(db().count(R"(select 1 from "Ins Claim Info" where "Claim status" = 2 and
                            ("Submit ID" = 705032704 or "Submit ID" = 5000000000))"), 2);
    EXPECT_EQ(db().count(R"(select 1 from "Ledger History" where "Tx Code ID" = 63 and
                            (("Prim Submit ID" = 705032704 and "Patient Persion ID" = 10) or
                             ("Prim Submit ID" = 5000000000 and "Patient Persion ID" = 4294967306)))"), 2);
}

TEST_F(ClaimReading, AKeyWiderThan64BitsStopsItsClaimWithTheColumnNamed)
{
    db().addStandardClaim();
    db().copyClaim(123, 124);
    // A key column the server declares wider than 64 bits.
    db().changeColumnType("Ins Claim Info", "Billing Dr Emp ID", "DECIMAL(30,0)");
    db().exec(R"(update "Ins Claim Info" set "Billing Dr Emp ID" = 99999999999999999999 where "Submit ID" = 124)");
    run("c", "123\r\n124\r\n");
    const QStringList markedBefore =
        db().rows(R"(select "Submit ID", "Claim status" from "Ins Claim Info" order by "Submit ID")");
    if (!db().isSqlite()) {
        db().exec(R"(delete from "Ins Claim Info")");
        db().changeColumnType("Ins Claim Info", "Billing Dr Emp ID", "BIGINT");
    }
    EXPECT_EQ(folder.read("report.zlt").count('\n'), 1);
    // SQLite keeps such a number as a real one, which is no whole number.
    const QString said = db().isSqlite() ? R"("Billing Dr Emp ID" "1.0e+20" is not a whole number)"
                                         : "Billing Dr Emp ID 99999999999999999999 is out of range";
    EXPECT_TRUE(errorLines().contains("Claim 124 was not sent: " + said)) << errors.str();
    EXPECT_EQ(markedBefore, QStringList({"123/2", "124/1"}));
}

} // namespace
