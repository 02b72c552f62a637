// Claims read many at a time come out as a read of each claim alone gives
// them: lines in entry order whatever the indexes and statistics, the last
// of several rows standing, keys the data source cannot read back named.

#include "common/claim_file_decoder.h"
#include "extractor_harness.h"

using testing_support::ExtractorTest;

namespace {

class ClaimReading : public ExtractorTest {
protected:
    ~ClaimReading() override
    {
        for (const char* index : {"ledger_code", "ledger_prim", "ledger_secd", "code_id", "person_id"})
            db().exec(QStringLiteral("drop index if exists %1").arg(QLatin1String(index)));
        db().exec("drop table if exists sqlite_stat1");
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
        db().exec("ANALYZE");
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
    db().exec(R"(insert into "Ins Claim Info" select * from "Ins Claim Info")");
    db().exec(R"(update "Ins Claim Info" set "Submit ID" = 124 where rowid = (select max(rowid) from "Ins Claim Info"))");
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
    db().exec(R"(create temp table copy as select * from "Ins Claim Info" where "Submit ID" = 123)");
    for (int id = 1000; id < 1098; ++id) {
        db().exec(QStringLiteral(R"(update copy set "Submit ID" = %1)").arg(id));
        db().exec(R"(insert into "Ins Claim Info" select * from copy)");
        selection += QByteArray::number(id) + "\r\n";
    }
    db().exec("drop table copy");

    run("c", selection);
    auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 100u);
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

TEST_F(ClaimReading, ASubmitIdBeyond32BitsIsNamedAndLeavesTheClaimItWouldWrapOntoAlone)
{
    // 5000000000 read back through 32 bits is 705032704.
    db().addStandardClaim();
    db().exec(R"(update "Ins Claim Info" set "Submit ID" = 705032704)");
    db().exec(R"(update "Ledger History" set "Prim Submit ID" = 705032704)");
    db().exec(R"(insert into "Ins Claim Info" select * from "Ins Claim Info")");
    db().exec(R"(update "Ins Claim Info" set "Submit ID" = 5000000000, "Total submitted" = 1
                 where rowid = (select max(rowid) from "Ins Claim Info"))");

    run("c", "705032704\r\n5000000000\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].text(52, 88, 7), " 145.50");
    EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|02/20/2009| 145.50\r\n");
    EXPECT_TRUE(errorLines().contains("Claim 5000000000 was not sent: Submit ID 5000000000 is out of range: the "
                                      "data source reads whole numbers from -2147483648 to 2147483647 only"))
        << errors.str();
    EXPECT_EQ(db().column(R"(select "Claim status" from "Ins Claim Info" order by rowid)"), QStringList({"2", "1"}));
}

} // namespace
