// --help and --version: which arguments ask for them (and which forms the
// practice software uses stay as they were), and what each built program
// does when asked: it prints and ends with 0, touching no file, starting no
// window system and sending nothing.
#include "platform/info_request.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using platform::InfoRequest;

TEST(InfoRequest, OnlyTheHelpAndVersionFormsAskForThem)
{
    const struct {
        std::vector<const char*> arguments;
        InfoRequest request;
    } cases[] = {
        {{"--help"}, InfoRequest::Help},
        {{"-h"}, InfoRequest::Help},
        {{"--HELP"}, InfoRequest::Help},
        {{"SHOW", "--help"}, InfoRequest::Help},
        {{"--version"}, InfoRequest::Version},
        {{"-v"}, InfoRequest::Version},
        {{"-V"}, InfoRequest::Version},
        {{"-v", "--help"}, InfoRequest::Version},
        // What the practice software and the menu entry pass: the run they ask for.
        {{}, InfoRequest::None},
        {{"S"}, InfoRequest::None},
        {{"/s"}, InfoRequest::None},
        {{"SHOW"}, InfoRequest::None},
        {{"-show"}, InfoRequest::None},
        {{"--helpful"}, InfoRequest::None},
        {{"-hv"}, InfoRequest::None},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"program"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const char* a : c.arguments) shown += std::string(a) + " ";
        EXPECT_EQ(platform::infoRequest(int(argv.size()), argv.data()), c.request) << shown;
    }
}

// Every file under `folder`, with its contents.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(folder)");
    }
    return files;
}

TEST(InfoRequest, EachProgramAnswersAndTouchesNothing)
{
    const struct {
        const char* program;
        const char* argument;
        const char* firstLine;
    } cases[] = {
        {"ZeltWin", "--help", "Usage: ZeltWin [SHOW | S]"},
        {"ZeltWin", "-h", "Usage: ZeltWin [SHOW | S]"},
        {"ZeltWin", "--version", "ZeltWin V9.00"},
        {"ZeltWin", "-v", "ZeltWin V9.00"},
        {"qdecp", "--help", "Usage: qdecp"},
        {"qdecp", "--version", "QDECP v0.1.1"},
        {"qddata", "--help", "Usage: qddata"},
        {"qddata", "--version", "QDDATA Beta Version 1.0 Build 8"},
        {"flatextract", "--help", "Usage: flatextract"},
        {"flatextract", "--version", "flatextract Version 1.0.2  A D9/EZ2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.argument);
        testing_support::TempFolder root;
        // The program's own folder with settings that would start an
        // unattended send; a working folder with a request waiting and the
        // marker that keeps an extractor running.
        const QString program = root.file(QStringLiteral("prog/")) + QString::fromLatin1(c.program);
        QDir().mkpath(root.file(QStringLiteral("prog")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELT_PROGRAM_DIR "/") + QString::fromLatin1(c.program), program));
        root.write(QStringLiteral("prog/Zelt.cfg"), QByteArray("\x01\x00", 2));
        root.write(QStringLiteral("prog/qdecp.ini"), "[ECP App]\r\nPath=" + root.file(QStringLiteral("work")).toUtf8());
        root.write(QStringLiteral("work/qddata"), "#!/bin/sh\n");
        root.write(QStringLiteral("work/actfile.txt"), "L");
        root.write(QStringLiteral("work/continue.txt"), "");
        for (const char* folder : {"home/.config", "home/.local/share", "run", "tmp"})
            QDir().mkpath(root.file(QString::fromLatin1(folder)));
        const auto before = snapshot(root.path());

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root.file(QStringLiteral("home")));
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("run")));
        environment.insert(QStringLiteral("TMPDIR"), root.file(QStringLiteral("tmp")));
        // A window system that cannot start: a program that made its
        // application object, or opened a window, fails on it.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(root.file(QStringLiteral("work")));
        process.start(program, {QString::fromLatin1(c.argument)});
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "did not end: it went on with its work";
            continue;
        }
        const QByteArray out = process.readAllStandardOutput();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(out.startsWith(QByteArray(c.firstLine) + '\n')) << out.toStdString();
        if (!out.startsWith("Usage: ")) {
            EXPECT_TRUE(out.endsWith("\nZelt claims suite 9.00\n")) << out.toStdString();
        }
        EXPECT_EQ(snapshot(root.path()), before) << "a file was made, changed or removed";
    }
}

} // namespace
