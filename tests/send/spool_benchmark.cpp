// Benchmark of the print-spool capture (a program, not a test): fills a
// spool folder with the given number of spool files of 60 lines, each one
// claim, and times the capture step of a claim send beside the anchor, a plain
// program's way to do the same work: read every spool file, write what was
// read to the claim file at once, sync it once and delete the spool files.
// The two run in turn on fresh folders; prints the median times and their
// ratio.
//
//   spool_benchmark [spool-files=5000]

#include "bench_median.h"
#include "send_fakes.h"
#include "zeltwin/send/spool_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <unistd.h>

using namespace send_test;

namespace {

// One claim as the practice software prints it: four items among the
// drawing of the form.
QByteArray spoolFile(int n)
{
    QByteArray out = "%!PS-Adobe-3.0\r\n";
    const QByteArray number = QByteArray::number(n);
    const QByteArray items[] = {"100 200 M (PATIENT " + number + ", ANN) show", "300 200 M (ACME DENTAL PLAN) show",
                                "100 400 M (08/13/2026) show", "500 400 M <" + number + ".00> show"};
    for (int line = 1; line < 59; ++line) {
        if (line % 14 == 3) out += items[(line / 14) % 4] + "\r\n";
        else out += QByteArray::number(line * 12) + " 36 moveto 576 0 rlineto stroke\r\n";
    }
    return out + "showpage\r\n";
}

void fillSpoolFolder(const SendHarness& h, int files)
{
    QDir().mkpath(h.folder.file("Spool"));
    for (int i = 0; i < files; ++i) h.writeOld(QStringLiteral("Spool/%1.SPL").arg(i, 6, 10, QLatin1Char('0')), spoolFile(i));
}

struct CaptureHarness : SendHarness {
    CaptureHarness()
    {
        settings.setRepFormat("KWZELT");
        settings.setSpoolFolder(folder.file("Spool") + "/| M |0| M |0|||");
        settings.setSpoolClaimQty("1");
        settings.setPatientName("200,50,150");
        settings.setPayerName("200,250,350");
        settings.setDateOfService("400,50,150");
        settings.setClaimTotal("400,450,550");
    }
};

// Our capture: the capture step of a claim send, alone (what follows it in
// a send, the backup copy of the claim file, is no part of the anchor's
// work either).
double oursMs(int files)
{
    CaptureHarness h;
    fillSpoolFolder(h, files);
    zeltwin::SendServices services{h.settings,  h.state,    h.window,
                                   h.calls,     h.prompter, h.clock,
                                   h.launcher,  platform::ProgramFolder(h.folder.path()), h.commandLine};
    zeltwin::SendRun run(services);
    run.mode = QStringLiteral("SEND");
    run.listing = true;
    const zeltwin::BatchSettings batch = zeltwin::claimBatch(h.settings);
    QElapsedTimer timer;
    timer.start();
    zeltwin::captureSpoolFiles(run, batch);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (QDir(h.folder.file("Spool")).entryList(QDir::Files).size() > 0 || h.folder.read("Report.ZLT").count('\n') != files)
        std::fprintf(stderr, "the capture did not take every spool file\n");
    return ms;
}

// The anchor, the way a plain program does the same work by the shortest
// road: the folder read once, every spool file read whole into one buffer,
// the lot written at once and synced once, the spool files deleted; system
// calls only, nothing per file but open, read, close and unlink.
double anchorMs(int files)
{
    SendHarness h;
    fillSpoolFolder(h, files);
    const QByteArray folder = QFile::encodeName(h.folder.file("Spool"));
    const QByteArray claimFile = QFile::encodeName(h.folder.file("ECSFILE.TXT"));
    QElapsedTimer timer;
    timer.start();
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = ::fdopendir(dirFd);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() > 4 && ::strcasecmp(name.data() + name.size() - 4, ".SPL") == 0) names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string all;
    char chunk[64 * 1024];
    for (const std::string& name : names) {
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) all.append(chunk, size_t(n));
        ::close(fd);
    }
    const int out = ::open(claimFile.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (::write(out, all.data(), all.size()) != ssize_t(all.size())) std::fprintf(stderr, "anchor write failed\n");
    ::fsync(out);
    ::close(out);
    for (const std::string& name : names) ::unlinkat(dirFd, name.c_str(), 0);
    ::closedir(dir);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? qMax(1, atoi(argv[1])) : 5000;
    const int passes = 7;
    std::vector<double> ours, anchors;
    for (int i = 0; i < passes; ++i) {
        anchors.push_back(anchorMs(files));
        ours.push_back(oursMs(files));
    }
    const double o = median(ours), a = median(anchors);
    std::printf("spool capture, %d files of 60 lines: ours %.1f ms, anchor %.1f ms, ratio %.2f\n", files, o, a, o / a);
    return 0;
}
