// Benchmark of the flat-file extractor (a program, not a test): generates
// a practice whose proc_log.dat holds 100,000 procedure records, then
// times the claim-list command and the claims command over a selection of
// claims against the anchor, one sequential read of every data file, and
// prints each time, the anchor's and their ratio. Every figure is the
// median of a few passes with the files in the page cache.
//
//   flatextract_bench [claims=5000] [lines-per-claim=20] [claims-to-extract=500]

#include "flatextract/data_folder.h"
#include "flatextract/data_records.h"
#include "flatextract/flat_extractor.h"
#include "flatextract/record_file.h"
#include "flatextract/record_builder.h"

#include "platform/registry_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace flat_testing;

namespace {

struct Sizes {
    int claims = 5000;
    int linesPerClaim = 20;
    int toExtract = 500;
};

QByteArray entryText(int i) { return "Prim Dent(DX) PAT" + QByteArray::number(i) + ", ANN-CARRIER " + QByteArray::number(i % 50); }

PracticeFiles generate(const Sizes& s)
{
    PracticeFiles f;
    for (int i = 1; i <= s.claims; ++i) {
        f.reports << reportRecord({.id = i, .number = 1, .date = 110500 + i % 2000, .keyword = "DX2000", .text = entryText(i)});
        f.claims << claimRecord({.claimId = 10000 + i, .patientId = i, .insPartyId = i, .planId = i % 50,
                                 .claimInfoId = i, .provId = "DR" + QByteArray::number(i % 10),
                                 .claimDate = 110500 + i % 2000, .totalBill = 100 * i, .reportId = i,
                                 .subId = "SUB" + QByteArray::number(i)});
        f.persons << personRecord({.id = i, .last = "PAT" + QByteArray::number(i), .first = "ANN", .middle = "Q",
                                   .sex = 2, .marital = 1, .addressId = i, .birthDate = 100000 + i,
                                   .employerId = i % 100, .relationship = 1, .primaryInsuredId = i,
                                   .secondaryInsuredId = i % 4 == 0 ? i + 1 : 0});
        f.insureds << insuredRecord({.id = i, .planId = i % 50, .subscriberId = i, .signatureFlags = 1});
        f.addresses << addressRecord({.id = i, .line1 = "1 MAIN ST", .city = "DALLAS", .state = "TX",
                                      .postalCode = "75201", .phone = "2145551234"});
        f.claimInfos << claimInfoRecord({.id = i, .box48Date = 110400, .placeOfService = 0});
        f.notes << noteRecord({.type = 11, .ownerId = 10000 + i, .text = "NOTE FOR CLAIM " + QByteArray::number(i)});
        for (int line = 0; line < s.linesPerClaim; ++line)
            f.procedures << procedureRecord({.date = 110400 + line, .procCodeId = 1 + line % 200,
                                             .claimId = 10000 + i, .amount = 1000 + line, .startTooth = 1 + line,
                                             .surfaces = "MO"});
    }
    for (int i = 0; i < 50; ++i)
        f.plans << planRecord({.planId = i, .name = "CARRIER " + QByteArray::number(i), .groupNumber = "G1"});
    for (int i = 1; i < 100; ++i) f.employers << employerRecord({.id = i, .name = "EMPLOYER"});
    for (int i = 0; i < 10; ++i)
        f.providers << providerRecord({.provId = "DR" + QByteArray::number(i), .last = "SMITH", .first = "AL"});
    for (int i = 1; i <= 200; ++i)
        f.procedureCodes << procedureCodeRecord({.code = "0" + QByteArray::number(1000 + i), .id = i,
                                                 .description = "PROCEDURE"});
    return f;
}

// Every record of every data file once, as the lookups read them.
qint64 readOnceThrough(const QString& folder)
{
    qint64 bytes = 0;
    using namespace flat::files;
    for (const flat::RecordLayout& layout : {kReport, kClaim, kProcedure, kProcedureCode, kPerson, kCarrierPlan,
                                             kInsured, kEmployer, kProvider, kAddress, kClaimInfo}) {
        flat::FixedRecordFile file(layout);
        if (!file.open(folder)) continue;
        while (auto record = file.next()) bytes += record->size();
    }
    QFile notes(folder + "/notes.dat");
    if (notes.open(QIODevice::ReadOnly))
        while (!notes.atEnd()) bytes += notes.read(256 * 1024).size();
    return bytes;
}

void runOnce(const QString& work, const platform::RegistryStore& registry)
{
    flat::ExtractorRun run;
    run.workFolder = work;
    run.registry = &registry;
    run.now = QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9));
    flat::runFlatExtract(run);
}

// The median time of `passes` runs of `step`, in milliseconds; `prepare`
// runs untimed before each.
template <class Prepare, class Step>
double medianMs(int passes, Prepare prepare, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < passes; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* measure, double ourMs, double anchorMs)
{
    std::printf("%s: ours %.2f ms, anchor %.2f ms, ratio %.1f\n", measure, ourMs, anchorMs, ourMs / anchorMs);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Sizes s;
    if (argc > 1) s.claims = atoi(argv[1]);
    if (argc > 2) s.linesPerClaim = atoi(argv[2]);
    if (argc > 3) s.toExtract = atoi(argv[3]);
    s.toExtract = qBound(0, s.toExtract, s.claims);

    QTemporaryDir temp;
    const QString data = temp.filePath("data"), work = temp.filePath("work");
    QDir().mkpath(work);
    generate(s).writeTo(data);
    platform::RegistryStore registry(temp.filePath("registry.ini"));
    registry.writeValue(flat::kDentrixKey, "PATH", data);
    std::printf("practice: %d claims, %d procedure records\n", s.claims, s.claims * s.linesPerClaim);

    const double readMs = medianMs(7, [] {}, [&] { readOnceThrough(data); });
    std::printf("anchor, one read of every data file: %.2f ms (%.1f MB)\n", readMs, readOnceThrough(data) / 1e6);

    const double listMs = medianMs(
        7, [&] { writeFile(work + "/actfile.txt", "r"); }, [&] { runOnce(work, registry); });
    report("claim list", listMs, readMs);
    QFile batch(work + "/batch.txt");
    batch.open(QIODevice::ReadOnly);
    std::printf("  %lld lines listed\n", static_cast<long long>(batch.readAll().count('\n')));

    QByteArray select;
    const int step = s.toExtract > 0 ? s.claims / s.toExtract : 1;
    for (int i = 0; i < s.toExtract; ++i) select += QByteArray::number(1 + i * step) + "\r\n";
    // Between two requests the picker takes the answer away, as it does
    // once it has copied it.
    const auto nextRequest = [&] {
        QFile::remove(work + "/ecsfile.txt");
        QFile::remove(work + "/report.zlt");
        writeFile(work + "/select.txt", select);
        writeFile(work + "/actfile.txt", "c");
    };
    const double claimsMs = medianMs(5, nextRequest, [&] { runOnce(work, registry); });
    report("claims", claimsMs, readMs);
    std::printf("  %d claims spread over the file, claim file %lld bytes\n", s.toExtract,
                static_cast<long long>(QFile(work + "/ecsfile.txt").size()));
    return 0;
}
