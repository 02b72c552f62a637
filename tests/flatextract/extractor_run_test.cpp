// One start of the extractor in a working folder: the marker files, the
// data folder from the registry, the list and claims commands with their
// hand-over, cancel, and damaged data files.

#include "flatextract/data_folder.h"
#include "flatextract/flat_extractor.h"
#include "platform/folder_lock.h"
#include "practice_fixture.h"
#include "common/claim_file_decoder.h"
#include "support/temp_folder.h"

#include "common/claim_scrambler.h"
#include "common/request_outcome.h"
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using namespace flat;
using namespace flat_testing;

namespace {

// Each run gets this same `now`, so what a run stamps with the time does not change from one run
// to the next.
const QDateTime kNow(QDate(2009, 3, 7), QTime(14, 5, 9));

// Each test gets a temporary folder holding work/ for the picker's files and
// config/ZeltWin/registry.ini for the registry. The practice's data files are written under data/
// when a test calls standardPractice.
class ExtractorRunTest : public ::testing::Test {
protected:
    // `folder` is declared before `registry`, so it already exists when the registry is built on
    // its registry.ini path.
    ExtractorRunTest() : registry(folder.file("config/ZeltWin/registry.ini"))
    {
        // The folders are made in the body, so config/ZeltWin exists before any setPath writes the
        // registry file.
        QDir().mkpath(folder.file("work"));
        QDir().mkpath(folder.file("config/ZeltWin"));
    }

    // With no name, work() gives the working folder itself.
    QString work(const QString& name = {}) const { return name.isEmpty() ? folder.file("work") : folder.file("work/" + name); }
    QString data() const { return folder.file("data"); }
    void writeWork(const QString& name, const QByteArray& bytes) const { folder.write("work/" + name, bytes); }
    QByteArray readWork(const QString& name) const { return folder.read("work/" + name); }
    bool inWork(const QString& name) const { return QFile::exists(work(name)); }
    QStringList workFiles() const { return flat_testing::workingFiles(work()); }

    // An ASSERT inside this void helper returns from the helper only; the calling test goes on.
    void setPath(const QString& key, const QString& path) { ASSERT_TRUE(registry.writeValue(key, "PATH", path)); }

    // The extractor runs in this process, on the work folder, the fixture's registry and the fixed
    // time. The returned RunOutput holds the standard output, the errors and whether the run
    // failed.
    RunOutput run()
    {
        ExtractorRun r;
        r.workFolder = work();
        r.registry = &registry;
        r.now = kNow;
        return runFlatExtract(r);
    }

    // The fixture's practice in the data folder, the Dentrix key naming it.
    void standardPractice()
    {
        practice.files().writeTo(data());
        // PATH gets a final separator here; PathWithoutFinalSeparatorStillFindsTheFiles and
        // PathWithOrWithoutFinalSlashFindsTheSameFiles check the form without one.
        setPath(kDentrixKey, data() + "/");
    }

    testing_support::DecodedClaimFile decodedClaims() const
    {
        // Reads the claim file handed over as ecsfile.txt, decoded with the plain header style.
        return testing_support::decodeClaimFile(readWork("ecsfile.txt"), common::HeaderStyle::Plain);
    }

    testing_support::TempFolder folder;
    platform::RegistryStore registry;
    PracticeFixture practice;
};

} // namespace

// Without actfile.txt, a run prints the version, gives the usage line as its error and leaves
// select.txt and cancel.txt where they are.
TEST_F(ExtractorRunTest, WithoutCommandFilePrintsVersionAndTouchesNothing)
{
    writeWork("select.txt", "50\r\n");
    writeWork("cancel.txt", "");
    standardPractice();
    const RunOutput said = run();
    EXPECT_EQ(said.out, "Version 1.0.2  A D9/EZ2\n");
    EXPECT_EQ(said.errors, usageLine(work()));
    EXPECT_EQ(usageLine(work()), "No actfile.txt in " + work().toLocal8Bit()
                                     + ": flatextract answers one request of QDECP per start, in the working folder"
                                       " that Path in qdecp.ini names.\n");
    EXPECT_EQ(workFiles(), (QStringList{"cancel.txt", "select.txt"}));
}

TEST_F(ExtractorRunTest, DataFolderFromTheRegistryKeys)
{
    // Two practices that list different entries, one per key.
    for (const char* name : {"dx", "ez"}) {
        PracticeFixture p;
        p.entry.text = QByteArray("Prim ") + name;
        p.files().writeTo(folder.file(name));
    }
    struct Case { const char* name; bool nodx; bool dentrix; bool easy; const char* listed; };
    const Case cases[] = {
        {"Dentrix wins", false, true, true, "Prim dx"},
        {"Easy Dental when Dentrix has none", false, false, true, "Prim ez"},
        {"nodx.txt takes Easy Dental only", true, true, true, "Prim ez"},
        {"nodx.txt without Easy Dental finds none", true, true, false, nullptr},
        {"no key at all", false, false, false, nullptr},
    };
    // Each case clears both PATH values, nodx.txt and batch.txt, so nothing carries over from the
    // case before.
    for (const Case& c : cases) {
        registry.deleteValue(kDentrixKey, "PATH");
        registry.deleteValue(kEasyDentalKey, "PATH");
        if (c.dentrix) setPath(kDentrixKey, folder.file("dx") + "/");
        if (c.easy) setPath(kEasyDentalKey, folder.file("ez") + "/");
        QFile::remove(work("nodx.txt"));
        QFile::remove(work("batch.txt"));
        if (c.nodx) writeWork("nodx.txt", "");
        writeWork("actfile.txt", "r");
        const RunOutput output = run();
        // actfile.txt is gone after every case, even when no data folder was found.
        EXPECT_FALSE(inWork("actfile.txt")) << c.name;
        EXPECT_EQ(output.out, "") << c.name;
        if (c.listed) {
            EXPECT_EQ(output.errors, "") << c.name;
            EXPECT_TRUE(readWork("batch.txt").contains(c.listed)) << c.name;
        } else {
            // The expected line is built with the same nodx flag as the case, since the message
            // differs with nodx.txt present.
            EXPECT_EQ(output.errors, missingDataFolderLine(&registry, c.nodx)) << c.name;
            EXPECT_FALSE(inWork("batch.txt")) << c.name;
        }
    }
}

// Without nodx.txt, the line names both keys; with it, only the Easy Dental key. Both lines end
// with the path of the registry file.
TEST_F(ExtractorRunTest, AMissingDataFolderNamesTheValueTheKeysAndTheRegistryFile)
{
    const QByteArray file = registry.filePath().toLocal8Bit();
    EXPECT_EQ(missingDataFolderLine(&registry, false),
              "No practice data folder: the value PATH is missing under"
              " [HKEY_CURRENT_USER\\SOFTWARE\\Dentrix Dental Systems, Inc.\\Dentrix\\General] or"
              " [HKEY_CURRENT_USER\\SOFTWARE\\Easy Dental Systems, Inc.\\Easy Dental\\General] in "
                  + file + ".\n");
    EXPECT_EQ(missingDataFolderLine(&registry, true),
              "No practice data folder: the value PATH is missing under"
              " [HKEY_CURRENT_USER\\SOFTWARE\\Easy Dental Systems, Inc.\\Easy Dental\\General] (nodx.txt is present) in "
                  + file + ".\n");
}

// The Easy Dental key alone, with no final separator, and an upper-case R both still give the
// list.
TEST_F(ExtractorRunTest, PathWithoutFinalSeparatorStillFindsTheFiles)
{
    practice.files().writeTo(data());
    setPath(kEasyDentalKey, data());
    writeWork("actfile.txt", "R");
    run();
    // A list line holds the date, the entry text, the number and the id, separated by TABs and
    // ended by CR LF.
    EXPECT_EQ(readWork("batch.txt"), "09/13/2002\t" + kEntryText + "\t1\t50\r\n");
    EXPECT_FALSE(inWork("actfile.txt"));
}

// The registry file is written by hand as UTF-8, with a Dentrix section whose PATH names a folder
// with an umlaut; the run still finds the files there.
TEST_F(ExtractorRunTest, HandEditedUtf8RegistryNamesAFolderWithUmlauts)
{
    const QString praxis = folder.file(QStringLiteral("Praxis M\u00fcller"));
    practice.files().writeTo(praxis);
    folder.write("config/ZeltWin/registry.ini",
                 "[HKEY_CURRENT_USER\\" + kDentrixKey.toUtf8() + "]\nPATH=" + praxis.toUtf8() + "/\n");
    writeWork("actfile.txt", "r");
    run();
    EXPECT_EQ(readWork("batch.txt"), "09/13/2002\t" + kEntryText + "\t1\t50\r\n");
}

// The practice files lie in the working folder itself, and PATH is empty.
TEST_F(ExtractorRunTest, EmptyPathMeansTheWorkingFolder)
{
    practice.files().writeTo(work());
    setPath(kDentrixKey, "");
    writeWork("actfile.txt", "r");
    run();
    EXPECT_EQ(readWork("batch.txt"), "09/13/2002\t" + kEntryText + "\t1\t50\r\n");
}

// The picker waits for an answer to every command it writes: one that is
// none here is deleted, and what was not done is said.
TEST_F(ExtractorRunTest, CommandsThatAreNoneAreDeletedAndSaidToBeNone)
{
    standardPractice();
    const QByteArray pretreatment = "flatextract does not make the claim list with pretreatment estimates: clear"
                                    " \"Process Pretreatment Estimates with claims\" under Configuration in QDECP.\n";
    const QByteArray unknown = "actfile.txt held no request flatextract knows (r or c): nothing was done.\n";
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"p", pretreatment}, {"P", pretreatment}, {"", unknown}, {"x", unknown}};
    for (const auto& [command, line] : cases) {
        writeWork("actfile.txt", command);
        const RunOutput said = run();
        EXPECT_EQ(said.out, "");
        EXPECT_EQ(said.errors, line);
        EXPECT_TRUE(said.failed);
        EXPECT_TRUE(workFiles().isEmpty()) << command.constData();
    }
}

// The command is taken by renaming it: the picker's next command, a new
// actfile.txt, waits for the next start however soon it comes.
TEST_F(ExtractorRunTest, ACommandWrittenWhileOneIsAnsweredIsNeverDeleted)
{
    standardPractice();
    // A command taken by a run that was stopped, and the picker's next.
    writeWork("flatextract-command.txt", "r");
    writeWork("actfile.txt", "c");
    run();
    EXPECT_EQ(readWork("batch.txt"), "09/13/2002\t" + kEntryText + "\t1\t50\r\n");
    EXPECT_EQ(workFiles(), (QStringList{"actfile.txt", "batch.txt"}));
    EXPECT_EQ(readWork("actfile.txt"), "c");
}

TEST_F(ExtractorRunTest, ASecondExtractorInTheFolderEndsAndTouchesNothing)
{
    standardPractice();
    writeWork("actfile.txt", "r");
    platform::FolderLock first;
    ASSERT_TRUE(first.tryLock(work("extractor.lock")));
    const RunOutput said = run();
    EXPECT_EQ(said.out, "");
    EXPECT_TRUE(said.errors.startsWith("Another extractor (qddata or flatextract) is already working in ")) << said.errors.constData();
    EXPECT_EQ(workFiles(), QStringList{"actfile.txt"});
    EXPECT_EQ(readWork("actfile.txt"), "r");
}

// The list command removes the old claim file, even under the upper-case name ECSFILE.TXT, and
// replaces the old batch.txt.
TEST_F(ExtractorRunTest, ListCommandHandsOverBatchAndClearsOldClaimFile)
{
    standardPractice();
    writeWork("actfile.txt", "r");
    writeWork("ECSFILE.TXT", "old claims");
    writeWork("batch.txt", "old list");
    run();
    EXPECT_EQ(workFiles(), QStringList{"batch.txt"});
    EXPECT_EQ(readWork("batch.txt"), "09/13/2002\t" + kEntryText + "\t1\t50\r\n");
}

// An empty list would read as "no claims to send": none is made, and the
// picker is told why instead.
TEST_F(ExtractorRunTest, ListWithoutReportFileGivesNoListAndKeepsCommand)
{
    standardPractice();
    QFile::remove(data() + "/report.dat");
    writeWork("actfile.txt", "r");
    const RunOutput said = run();
    // actfile.txt stays, and no batch.txt is made.
    EXPECT_EQ(workFiles(), QStringList{"actfile.txt"});
    EXPECT_EQ(said.errors, "Unable to open report.dat in the practice data folder " + data().toLocal8Bit()
                               + "/: no claim list was made\n");
    EXPECT_TRUE(said.failed);
}

TEST_F(ExtractorRunTest, ClaimsCommandWritesPagesReportAndHandsOver)
{
    standardPractice();
    // The files are written again after this deleted entry with id 5 is added, since
    // standardPractice already wrote them without it.
    practice.extraReports = {reportRecord({.live = 1, .id = 5, .date = kClaimDate, .text = kEntryText})};
    practice.files().writeTo(data());
    writeWork("actfile.txt", "c");
    // Four selection lines: "5", "5x0", an empty line and an eleven-digit id. The run hands over
    // one page and one summary line.
    writeWork("select.txt", "5\r\n5x0\r\n\r\n99999999999\r\n");
    run();
    EXPECT_EQ(workFiles(), (QStringList{"ecsfile.txt", "report.zlt"}));
    EXPECT_EQ(readWork("report.zlt"), "DOE, JANE M|ACME DENTAL|09 13 2002|123.45\r\n");

    const QByteArray bytes = readWork("ecsfile.txt");
    // The claim file's first 63 bytes are compared with the bytes of the permutation drawn for 9.
    const common::LinePermutation order = common::drawLinePermutation(9);
    EXPECT_EQ(bytes.left(63), QByteArray(reinterpret_cast<const char*>(order.data()), 63)) << "header stored as it is";
    const auto decoded = decodedClaims();
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    ASSERT_EQ(decoded.pages.size(), 1u);
    const common::ClaimPage& page = decoded.pages[0];
    EXPECT_EQ(page.text(6, 0, 11), "DOE, JANE M");
    EXPECT_EQ(page.text(10, 0, 11), "DOE, JOHN Q");
    EXPECT_EQ(page.text(1, 50, 11), "ACME DENTAL");
    EXPECT_EQ(page.text(17, 0, 16), "ALAN B SMITH DDS");
    EXPECT_EQ(page.text(31, 0, 21), "09/03/2002  3-5   MOD");
    // The decoded page holds the fee without its blanks: six cells from column 89.
    EXPECT_EQ(page.text(31, 89, 6), "123.45");
    EXPECT_EQ(page.text(52, 89, 6), "123.45");
}

// A claim file of the header alone would be taken for a batch.
TEST_F(ExtractorRunTest, ClaimsWithoutIdsHandNothingOver)
{
    standardPractice();
    for (const QByteArray& selection : {QByteArray(""), QByteArray("77\r\n")}) {
        writeWork("actfile.txt", "C");
        writeWork("select.txt", selection);
        const RunOutput said = run();
        EXPECT_TRUE(workFiles().isEmpty()) << selection.constData();
        EXPECT_FALSE(said.failed);
    }
}

// Whether the cancel file has a lower-case or an upper-case name, the run answers one of the three
// ids. It then removes the cancel file along with the command and the selection.
TEST_F(ExtractorRunTest, CancelEndsAfterTheFirstId)
{
    standardPractice();
    for (const char* cancel : {"cancel.txt", "CANCEL.TXT"}) {
        writeWork("actfile.txt", "c");
        writeWork("select.txt", "50\r\n50\r\n50\r\n");
        writeWork(cancel, "");
        run();
        EXPECT_EQ(workFiles(), (QStringList{"ecsfile.txt", "report.zlt"})) << cancel;
        EXPECT_EQ(decodedClaims().pages.size(), 1u) << cancel;
        EXPECT_EQ(readWork("report.zlt").count('\n'), 1) << cancel;
    }
}

// A folder named ecsfile.txt blocks the rename, so esclaim.txt stays in place and still decodes to
// one page.
TEST_F(ExtractorRunTest, AFailedHandOverIsSaid)
{
    standardPractice();
    writeWork("actfile.txt", "c");
    writeWork("select.txt", "50\r\n");
    writeWork("ecsfile.txt/in the way", "a folder where the claim file goes");
    const RunOutput said = run();
    EXPECT_EQ(said.out, "");
    EXPECT_EQ(said.errors, "Unable to rename esclaim.txt to ecsfile.txt: Is a directory\n");
    EXPECT_EQ(workFiles(), (QStringList{"esclaim.txt", "report.zlt"})) << "the claim file stays whole";
    EXPECT_EQ(testing_support::decodeClaimFile(readWork("esclaim.txt"), common::HeaderStyle::Plain).pages.size(), 1u);
}

// Without notes.dat, the command and the selection stay. esclaim.txt and report.zlt are made, but
// left empty: the run creates them before it opens the data files.
TEST_F(ExtractorRunTest, MissingDataFileKeepsCommandAndSelection)
{
    standardPractice();
    QFile::remove(data() + "/notes.dat");
    writeWork("actfile.txt", "c");
    writeWork("select.txt", "50\r\n");
    EXPECT_EQ(run().errors, "Unable to open the practice data files in " + data().toLocal8Bit() + "/\n");
    EXPECT_EQ(workFiles(), (QStringList{"actfile.txt", "esclaim.txt", "report.zlt", "select.txt"}));
    EXPECT_EQ(readWork("esclaim.txt"), "");
    EXPECT_EQ(readWork("report.zlt"), "");
}

TEST_F(ExtractorRunTest, DamagedDataFilesGiveACleanRun)
{
    // Upper-case names, records cut short and a note whose lengths are
    // wrong: the run reads what it can and skips the rest.
    practice.notes = {noteRecord({.ownerId = 1, .text = "x", .totalLength = 3}),
                      noteRecord({.type = 11, .ownerId = kClaimId, .text = "never reached"})};
    practice.files().writeTo(data());
    for (const char* name : {"claim.dat", "pat_dat.dat", "proc_log.dat"})
        QFile::rename(data() + "/" + name, data() + "/" + QString::fromLatin1(name).toUpper());
    QFile person(data() + "/PAT_DAT.DAT");
    // The file keeps its header, one whole record and 100 bytes of the next: the patient's name
    // still fills row 6, while the subscriber's does not.
    ASSERT_TRUE(person.resize(kPatDat.headerBytes + kPatDat.recordBytes + 100)); // the subscriber is cut off
    QFile procedures(data() + "/PROC_LOG.DAT");
    // Two whole procedure records and 50 bytes remain: row 31 keeps its D2140 line and row 32 is
    // blank.
    ASSERT_TRUE(procedures.resize(kProcLogDat.headerBytes + 2 * kProcLogDat.recordBytes + 50));
    QFile insured(data() + "/insured.dat");
    ASSERT_TRUE(insured.resize(100)); // shorter than its header
    // The practice files were written before the renames, so this PATH leads to the renamed and
    // cut files.
    setPath(kDentrixKey, data());
    writeWork("actfile.txt", "c");
    writeWork("select.txt", "50\r\n");
    run();
    EXPECT_EQ(workFiles(), (QStringList{"ecsfile.txt", "report.zlt"}));
    const auto decoded = decodedClaims();
    ASSERT_EQ(decoded.pages.size(), 1u);
    const common::ClaimPage& page = decoded.pages[0];
    EXPECT_EQ(page.text(6, 0, 11), "DOE, JANE M");
    EXPECT_EQ(page.text(10, 0, 4), ",   ") << "the subscriber's record is cut off";
    EXPECT_EQ(page.text(31, 34, 5), "D2140");
    EXPECT_EQ(page.text(32, 0, 20), QByteArray(20, ' ')) << "the second line is cut off";
    EXPECT_EQ(page.text(54, 0, 20), QByteArray(20, ' ')) << "no note after a damaged note record";
    EXPECT_EQ(page.text(16, 0, 20), QByteArray(20, ' ')) << "no insured record, no signature";
}

// The built program is started as a process, with XDG_CONFIG_HOME set to the temporary config
// folder: the registry.ini the fixture writes is the one it reads.
TEST_F(ExtractorRunTest, TheProgramAnswersInItsCurrentFolder)
{
    const QString program = QStringLiteral(ZELT_PROGRAM_DIR "/flatextract");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folder.file("config"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work());
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), "Version 1.0.2  A D9/EZ2\n");
    EXPECT_EQ(process.readAllStandardError(), usageLine(work()));

    // Only after the first start are the practice and the registry value written; the second start
    // then answers a claims request, prints nothing and exits with 0.
    standardPractice();
    writeWork("actfile.txt", "c");
    writeWork("select.txt", "50\r\n");
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), "");
    EXPECT_EQ(process.readAllStandardError(), "");
    EXPECT_EQ(workFiles(), (QStringList{"ecsfile.txt", "report.zlt"}));

    // A failure is said on standard error only, and ends with status 1.
    QFile::remove(data() + "/notes.dat");
    writeWork("actfile.txt", "c");
    writeWork("select.txt", "50\r\n");
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardOutput(), "");
    // The path in the message has native separators.
    EXPECT_EQ(process.readAllStandardError(),
              "Unable to open the practice data files in " + QDir::toNativeSeparators(data()).toLocal8Bit() + "/\n");
    // The ecsfile.txt of the second start is still there after the failed third start, with its
    // one page.
    EXPECT_EQ(decodedClaims().pages.size(), 1u);
}

TEST_F(ExtractorRunTest, PathWithOrWithoutFinalSlashFindsTheSameFiles)
{
    practice.files().writeTo(data());
    for (const QString& path : {data(), data() + "/"}) {
        setPath(kDentrixKey, path);
        writeWork("actfile.txt", "c");
        writeWork("select.txt", "50\r\n");
        const RunOutput said = run();
        EXPECT_EQ(said.out + said.errors, "") << path.toStdString();
        EXPECT_EQ(decodedClaims().pages.size(), 1u) << path.toStdString();
        // Each path form has to make a claim file of its own.
        QFile::remove(work("ecsfile.txt"));
    }
}

// PATH names a folder that does not exist. For both "c" and "r", actfile.txt is removed but
// select.txt stays.
TEST_F(ExtractorRunTest, AMissingDataFolderIsSaidAndNoAnswerIsBegun)
{
    setPath(kDentrixKey, folder.file("gone") + "/");
    for (const char* command : {"c", "r"}) {
        writeWork("actfile.txt", command);
        writeWork("select.txt", "50\r\n");
        const RunOutput said = run();
        EXPECT_EQ(said.out, "") << command;
        EXPECT_EQ(said.errors, "The practice data folder " + folder.file("gone").toLocal8Bit()
                                   + "/ that PATH names does not exist: no request was answered.\n")
            << command;
        EXPECT_EQ(workFiles(), QStringList{"select.txt"}) << command << ": the command goes, so no loop runs it again";
    }
}

// A folder, with a subfolder inside it, stands at the name of each answer file in turn. The error
// begins with the expected text, and actfile.txt stays.
TEST_F(ExtractorRunTest, AnswerFilesThatCannotBeCreatedAreSaid)
{
    standardPractice();
    struct Case {
        const char* inTheWay;
        QByteArray said;
    };
    const Case cases[] = {
        {"esclaim.txt", "Unable to create esclaim.txt: Is a directory\n"},
        {"report.zlt", "Unable to create report.zlt: "},
    };
    for (const Case& c : cases) {
        // Every file is cleared first, so the case before leaves no answer or command behind.
        for (const QString& name : workFiles()) QFile::remove(work(name));
        QDir().mkpath(work(c.inTheWay) + "/x");
        writeWork("actfile.txt", "c");
        writeWork("select.txt", "50\r\n");
        const RunOutput said = run();
        EXPECT_EQ(said.out, "") << c.inTheWay;
        EXPECT_TRUE(said.errors.startsWith(c.said)) << c.inTheWay << ": " << said.errors.constData();
        EXPECT_TRUE(inWork("actfile.txt")) << c.inTheWay;
        QDir(work(c.inTheWay)).removeRecursively();
    }
}

// A command that is there but cannot be taken is a failure the picker
// hears of; the command stays for the next start.
TEST_F(ExtractorRunTest, ACommandThatCannotBeTakenIsSaidToThePicker)
{
    standardPractice();
    QDir().mkpath(work("flatextract-command.txt/in the way"));
    writeWork("actfile.txt", "r");
    const RunOutput said = run();
    EXPECT_TRUE(said.failed);
    EXPECT_TRUE(said.errors.startsWith("Unable to take actfile.txt: ")) << said.errors.constData();
    const auto outcome = common::parseOutcome(readWork("outcome.txt"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->request, '\0');
    EXPECT_TRUE(outcome->answer.isEmpty());
    EXPECT_EQ(outcome->failures, QStringList{QString::fromLocal8Bit(said.errors).trimmed()});
    EXPECT_TRUE(inWork("actfile.txt"));
}

// What the picker reads of each run in outcome.txt: which request it
// answers, whether an answer file follows, and what failed or was left out.
TEST_F(ExtractorRunTest, EveryRunLeavesItsOutcomeForThePicker)
{
    struct Case {
        const char* name;
        QByteArray command;
        QByteArray selection;         // null: none written
        std::function<void()> before; // what is wrong with the folders
        QString answer;
        QString failure;              // what the first failure begins with, empty: none
        QString note;                 // what a note begins with, empty: none
    };
    // Case fields in order: name, command, selection, setup, the answer file expected, how the
    // first failure begins and how the first note begins.
    const Case cases[] = {
        {"list", "r", {}, [] {}, "batch.txt", "", ""},
        {"claims, one not found", "c", "50\r\n77\r\n", [] {}, "ecsfile.txt", "",
         "Claims of select.txt not found in the practice data files, left out: 77"},
        {"no claim found", "c", "77\r\n", [] {}, "", "", "Claims of select.txt not found"},
        {"no report.dat", "r", {}, [&] { QFile::remove(data() + "/report.dat"); }, "",
         "Unable to open report.dat", ""},
        {"claim file cannot be handed over", "c", "50\r\n", [&] { QDir().mkpath(work("ecsfile.txt/x")); }, "",
         "Unable to rename esclaim.txt to ecsfile.txt", ""},
        {"no data folder", "c", "50\r\n", [&] { registry.deleteValue(kDentrixKey, "PATH"); }, "",
         "No practice data folder", ""},
        {"estimates asked for", "p", {}, [] {}, "", "flatextract does not make the claim list with pretreatment", ""},
    };
    for (const Case& c : cases) {
        // The working folder is made anew for each case, so no answer or outcome.txt survives from
        // the case before.
        QDir(work()).removeRecursively();
        QDir().mkpath(work());
        standardPractice();
        c.before();
        writeWork("actfile.txt", c.command);
        if (!c.selection.isNull()) writeWork("select.txt", c.selection);
        run();
        const auto outcome = common::parseOutcome(readWork("outcome.txt"));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->program, QStringLiteral("flatextract")) << c.name;
        // The request recorded is the command's first byte: 'r', 'c' or 'p'.
        EXPECT_EQ(outcome->request, c.command.front()) << c.name;
        EXPECT_EQ(outcome->answer, c.answer) << c.name;
        // The two "not found" cases have notes but no failure, so failed() must stay false for
        // them.
        EXPECT_EQ(outcome->failed(), !c.failure.isEmpty()) << c.name;
        if (!c.failure.isEmpty()) {
            EXPECT_TRUE(outcome->failures.first().startsWith(c.failure))
                << c.name << ": " << outcome->failures.first().toStdString();
        }
        if (!c.note.isEmpty()) {
            EXPECT_TRUE(!outcome->notes.isEmpty() && outcome->notes.first().startsWith(c.note)) << c.name;
        }
    }
}
