// Benchmark of the flat-file extractor (a program, not a test): generates
// a practice of the given number of claims, then starts the built
// flatextract for the claim list and for a claims request over a selection
// of claims, as the picker does, and each time, in turn, the anchor: a
// program of the same stack started the same way that does the same work
// plainly: for the list it reads report.dat once; for a request it reads
// every data file once, then writes two files the size of the request's
// answers and makes them durable with the same syncs (one fdatasync each
// and one folder sync). Every timed run of ours is checked to have answered.
// Prints each median time, the anchor's and their ratio, with the files in
// the page cache, and beside them the stock cat reading the same files.
//
//   flatextract_bench [claims=5000] [lines-per-claim=20] [claims-to-extract=500]

#include "flatextract/data_folder.h"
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

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A process started in `folder` with `args`, its output thrown away, timed
// from its start to its end in milliseconds; -1 when it could not start or
// failed.
double timeProcessMs(const QString& folder, const QStringList& args)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    const double ms = timer.nsecsElapsed() / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "flatextract_bench: %s\n", qPrintable(why));
    std::exit(1);
}

double timed(const QString& folder, const QStringList& args)
{
    const double ms = timeProcessMs(folder, args);
    if (ms < 0) fail(QStringLiteral("%1 failed").arg(args.join(QLatin1Char(' '))));
    return ms;
}

// Our command and the anchor, run in turn `passes` times so that both see
// the same state of the machine; `prepare` runs untimed before each of ours
// and `check` after it, so that every timed run is known to have answered.
struct Pair {
    double ourMs, anchorMs;
};
template <class Prepare, class Check>
Pair interleaved(int passes, Prepare prepare, Check check, const QString& work, const QStringList& anchor)
{
    std::vector<double> ours, anchors;
    for (int i = 0; i < passes; ++i) {
        anchors.push_back(timed(work, anchor));
        prepare();
        ours.push_back(timed(work, {QStringLiteral(FLATEXTRACT_PROGRAM)}));
        check();
    }
    return {median(ours), median(anchors)};
}

// A stock program alone, for a figure printed beside the anchor.
double alone(int passes, const QString& work, const QStringList& args)
{
    std::vector<double> times;
    for (int i = 0; i < passes; ++i) times.push_back(timed(work, args));
    return median(times);
}

void report(const char* measure, const Pair& p)
{
    std::printf("%s: ours %.2f ms, anchor %.2f ms, ratio %.2f\n", measure, p.ourMs, p.anchorMs, p.ourMs / p.anchorMs);
}

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// The anchor: a program of the same stack as ours (it loads the same
// libraries) that reads the named data files once, from start to end in
// large blocks, started as ours is. `program` may be a stock one instead.
QStringList readingOf(const QString& data, const QStringList& names,
                      const QString& program = QStringLiteral(READ_FILES_PROGRAM))
{
    QStringList args{program};
    for (const QString& n : names) args << data + QLatin1Char('/') + n;
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Sizes s;
    if (argc > 1) s.claims = atoi(argv[1]);
    if (argc > 2) s.linesPerClaim = atoi(argv[2]);
    if (argc > 3) s.toExtract = atoi(argv[3]);
    s.claims = qMax(1, s.claims);
    s.toExtract = qBound(0, s.toExtract, s.claims);

    QTemporaryDir temp;
    const QString data = temp.filePath("data"), work = temp.filePath("work");
    QDir().mkpath(work);
    generate(s).writeTo(data);
    // The program reads the data folder from the user's registry, as it does at a practice.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath("config")));
    QDir().mkpath(temp.filePath("config/ZeltWin"));
    platform::RegistryStore registry(platform::RegistryStore::defaultFilePath());
    registry.writeValue(flat::kDentrixKey, "PATH", data);
    std::printf("practice: %d claims, %d procedure records\n", s.claims, s.claims * s.linesPerClaim);

    // The list reads report.dat alone.
    const auto listAsked = [&] { writeFile(work + "/actfile.txt", "r"); };
    const auto listGiven = [&] {
        if (readWhole(work + "/batch.txt").count('\n') != s.claims) fail(QStringLiteral("the list did not list every claim"));
    };
    const Pair list = interleaved(15, listAsked, listGiven, work, readingOf(data, {"report.dat"}));
    report("claim list (anchor: reading report.dat)", list);
    std::printf("  the stock cat reads report.dat in %.2f ms; %d lines listed\n",
                alone(15, work, readingOf(data, {"report.dat"}, "/bin/cat")), s.claims);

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
    const auto requestGiven = [&] {
        if (readWhole(work + "/report.zlt").count('\n') != s.toExtract || !QFile::exists(work + "/ecsfile.txt"))
            fail(QStringLiteral("the claims request did not answer every selected claim"));
    };
    // One untimed request tells the sizes of the two answer files.
    nextRequest();
    timed(work, {QStringLiteral(FLATEXTRACT_PROGRAM)});
    requestGiven();
    const qint64 reportBytes = QFile(work + "/report.zlt").size(), claimBytes = QFile(work + "/ecsfile.txt").size();
    // A request reads every data file and makes its two answer files
    // durable: the anchor reads the same files and writes, fdatasyncs and
    // hands over files of the same sizes with the same syncs.
    const QStringList everyFile = QDir(data).entryList(QDir::Files, QDir::Name);
    QStringList anchor{QStringLiteral(READ_FILES_PROGRAM),
                       QStringLiteral("--write"), work + "/anchor-report.tmp", QString::number(reportBytes),
                       QStringLiteral("--write"), work + "/anchor-claims.tmp", QString::number(claimBytes)};
    anchor += readingOf(data, everyFile).mid(1);
    const Pair claims = interleaved(9, nextRequest, requestGiven, work, anchor);
    QFile::remove(work + "/anchor-report.tmp");
    QFile::remove(work + "/anchor-claims.tmp");
    report("claims request (anchor: reading every data file, writing and syncing answers of the same size)", claims);
    std::printf("  the anchor makes the same syncs: 2 fdatasync (%lld and %lld bytes) and 1 folder sync\n",
                static_cast<long long>(reportBytes), static_cast<long long>(claimBytes));
    std::printf("  the stock cat reads every data file in %.2f ms (no writes, no syncs)\n",
                alone(9, work, readingOf(data, everyFile, "/bin/cat")));
    std::printf("  %d claims spread over the file, claim file %lld bytes\n", s.toExtract,
                static_cast<long long>(claimBytes));
    return 0;
}
