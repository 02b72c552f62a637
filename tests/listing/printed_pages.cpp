/*
 * Helpers for checks that print through a real CUPS scheduler into a PDF and read it back. run
 * starts a tool in the C locale, optionally pointed at a private scheduler's socket, and reports
 * success with its output. The presence checks return an empty string when poppler-utils, or CUPS
 * with the CUPS-PDF driver, are installed, and a reason otherwise. PrivateCups builds a scheduler
 * under one folder with a single queue writing to a file, records in failure_ the step that
 * failed, and stops the scheduler when destroyed. waitUntilIdle polls until no job is left;
 * readPdf then gives the file's page count, paper, title and text lines per page.
 */
#include "printed_pages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace listing_tests {

namespace {

struct Run {
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

// LC_ALL=C keeps the tools' output in their own words. CUPS_SERVER, when given, sends the CUPS
// tools to the private scheduler instead of the system one. A 60 s timeout returns ok false with
// no output; otherwise both streams are read even on failure.
Run run(const QString& program, const QStringList& arguments, const QString& cupsSocket = QString())
{
    QProcess p;
    // The CUPS tools' answers are read here: in their own words, whatever
    // the desktop's language.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.remove(QStringLiteral("LANGUAGE"));
    if (!cupsSocket.isEmpty()) env.insert(QStringLiteral("CUPS_SERVER"), cupsSocket);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Run r;
    if (!p.waitForFinished(60000)) return r;
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString missingPrograms(const QStringList& programs)
{
    QStringList missing;
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty() &&
            QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin")}).isEmpty())
            missing << program;
    return missing.join(QStringLiteral(", "));
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() && f.flush();
}

// Serves both as the check that the CUPS-PDF driver is installed and as the base of the queue's
// PPD.
const char* const kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

} // namespace

QString pdfReaderMissing()
{
    const QString missing = missingPrograms({QStringLiteral("pdfinfo"), QStringLiteral("pdftotext")});
    return missing.isEmpty() ? QString() : QStringLiteral("poppler-utils is not installed (%1 missing)").arg(missing);
}

std::optional<PrintedPdf> readPdf(const QString& path)
{
    const Run info = run(QStringLiteral("pdfinfo"), {path});
    const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // If either tool fails there is no result at all, not a partly filled one.
    if (!info.ok || !text.ok) return std::nullopt;
    PrintedPdf pdf;
    for (const QString& line : QString::fromUtf8(info.out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:"))) pdf.pageCount = line.mid(6).trimmed().toInt();
        if (line.startsWith(QLatin1String("Page size:"))) pdf.pageSize = line.mid(10).trimmed();
        if (line.startsWith(QLatin1String("Title:"))) pdf.title = line.mid(6).trimmed();
    }
    QStringList pages = QString::fromUtf8(text.out).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so the text after the last one is empty and
    // dropped.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast(); // after the last page
    for (const QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n'))) {
            QString cut = line;
            while (cut.endsWith(QLatin1Char(' '))) cut.chop(1);
            // Trailing blanks are cut and blank lines dropped, so a line's index counts only lines
            // with text.
            if (!cut.isEmpty()) lines << cut;
        }
        pdf.pages.push_back(lines);
    }
    return pdf;
}

QString cupsMissing()
{
    const QString missing =
        missingPrograms({QStringLiteral("cupsd"), QStringLiteral("lpadmin"), QStringLiteral("lpstat")});
    if (!missing.isEmpty()) return QStringLiteral("CUPS is not installed (%1 missing)").arg(missing);
    if (!QFile::exists(QString::fromLatin1(kPpd))) return QStringLiteral("printer-driver-cups-pdf is not installed");
    return QString();
}

PrivateCups::PrivateCups(const QString& folder, const QString& queue, const QString& paper, const QString& outputFile)
    : folder_(folder), socket_(folder + QStringLiteral("/cups.sock"))
{
    // Each step below that fails sets failure_ and returns, leaving the rest undone; failure_
    // stays empty only when the queue was added.
    failure_ = cupsMissing();
    if (!failure_.isEmpty()) return;
    for (const char* sub : {"etc", "spool", "cache", "state", "log"}) QDir().mkpath(folder + QLatin1Char('/') + sub);
    const QString etc = folder + QStringLiteral("/etc");
    // The scheduler listens on a Unix socket under the folder and lets any client in, with
    // browsing and the web interface off.
    const QByteArray conf = "Listen " + socket_.toUtf8() +
                            "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    // Every root, spool, cache, state and log path points under the folder. FileDevice Yes permits
    // the file: device URI the queue uses below.
    const QByteArray files = "ServerRoot " + etc.toUtf8() + "\nRequestRoot " + folder.toUtf8() +
                             "/spool\nCacheDir " + folder.toUtf8() + "/cache\nStateDir " + folder.toUtf8() +
                             "/state\nErrorLog " + folder.toUtf8() + "/log/error_log\nAccessLog " +
                             folder.toUtf8() + "/log/access_log\nPageLog " + folder.toUtf8() +
                             "/log/page_log\nFileDevice Yes\n";
    if (!writeText(etc + QStringLiteral("/cupsd.conf"), conf) ||
        !writeText(etc + QStringLiteral("/cups-files.conf"), files)) {
        failure_ = QStringLiteral("cannot write the scheduler's configuration in %1").arg(folder);
        return;
    }
    // The scheduler's filters run as an unprivileged user: they must reach
    // the spool under our folder and write the output folder.
    const QString outputFolder = QFileInfo(outputFile).absolutePath();
    QDir().mkpath(outputFolder);
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    // Permissions(0x7777) sets every read, write and execute flag for owner, user, group and other
    // on the output folder.
    QFile::setPermissions(outputFolder, QFileDevice::Permissions(0x7777));
    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
    // -f keeps cupsd in the foreground, so the QProcess holds it and the destructor can stop it;
    // -c and -s name the two files written above.
    cupsd_->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), etc + QStringLiteral("/cupsd.conf"),
                          QStringLiteral("-s"), etc + QStringLiteral("/cups-files.conf")});
    if (!cupsd_->waitForStarted(5000)) {
        failure_ = QStringLiteral("cupsd did not start");
        return;
    }
    bool up = false;
    // Up to 50 tries 100 ms apart, about five seconds, until lpstat -r on the private socket
    // reports the scheduler running.
    for (int i = 0; i < 50 && !up; ++i) {
        up = run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, socket_).out.contains("is running");
        if (!up) QThread::msleep(100);
    }
    if (!up) {
        failure_ = QStringLiteral("cupsd did not answer: %1").arg(QString::fromLocal8Bit(cupsd_->readAll()));
        return;
    }
    // The CUPS-PDF driver's paper sizes, with the job kept as PDF on its
    // way to the file so its text can be read back.
    QFile driver(QString::fromLatin1(kPpd));
    const QString ppd = folder + QStringLiteral("/queue.ppd");
    if (!driver.open(QIODevice::ReadOnly) ||
        !writeText(ppd, driver.readAll() + "\n*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n")) {
        failure_ = QStringLiteral("cannot write the queue's PPD in %1").arg(folder);
        return;
    }
    // -E enables the queue, -v points it at the output file, -P gives the PPD and -o sets the
    // paper size.
    const Run added = run(QStringLiteral("lpadmin"),
                          {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                           QStringLiteral("file:") + outputFile, QStringLiteral("-P"), ppd,
                           QStringLiteral("-o"), QStringLiteral("PageSize=") + paper},
                          socket_);
    if (!added.ok) failure_ = QStringLiteral("lpadmin failed: %1").arg(QString::fromLocal8Bit(added.err));
}

PrivateCups::~PrivateCups()
{
    // Nothing to stop when the scheduler was never started.
    if (!cupsd_) return;
    cupsd_->terminate();
    // A scheduler still running 5 s after terminate is killed, then given 2 s to exit.
    if (!cupsd_->waitForFinished(5000)) cupsd_->kill();
    cupsd_->waitForFinished(2000);
}

bool PrivateCups::waitUntilIdle(int seconds) const
{
    // seconds * 10 polls 100 ms apart, so 30 seconds means up to 300 polls. A failing lpstat never
    // counts as idle, and a count of zero or less returns false at once.
    for (int i = 0; i < seconds * 10; ++i) {
        const Run jobs = run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, socket_);
        if (jobs.ok && jobs.out.trimmed().isEmpty()) return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace listing_tests
