// Real starts of the built claim picker from one program folder: only the
// first opens a window; a later one brings it to the front and sends no
// request of its own, also when both start at the same moment, and a copy
// that died does not keep a new one from running.
#include "platform/single_instance.h"
#include "support/installed_picker.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

constexpr int kPatience = 15000;

class OnePicker : public testing::Test {
protected:
    OnePicker()
    {
        QDir().mkpath(work);
        root.write(QStringLiteral("prog/qdecp.ini"), "[ECP App]\r\nPath=" + work.toUtf8() + "\r\n");
        root.write(QStringLiteral("work/qddata"), "#!/bin/sh\n");
    }

    bool firstAnswers() { return platform::raiseRunningInstance(picker.instanceName(), kPatience); }

    // Waits until exactly one of the processes has ended; that one.
    QProcess* firstToEnd(QProcess& a, QProcess& b)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kPatience) {
            if (a.waitForFinished(50)) return &a;
            if (b.waitForFinished(50)) return &b;
        }
        return nullptr;
    }

    testing_support::TempFolder root;
    QString work = root.path() + QStringLiteral("/work");
    testing_support::InstalledPicker picker{root.path() + QStringLiteral("/prog")};
};

TEST_F(OnePicker, SecondStartBringsTheFirstToTheFrontAndSendsNothing)
{
    QProcess& first = picker.start();
    ASSERT_TRUE(firstAnswers());
    ASSERT_TRUE(root.exists(QStringLiteral("work/actfile.txt"))) << "the first asked for the list";
    QFile::remove(root.file(QStringLiteral("work/actfile.txt")));

    QProcess& second = picker.start();
    ASSERT_TRUE(second.waitForFinished(kPatience));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("qdecp: already running from " +
                                                        root.file(QStringLiteral("prog")).toUtf8() +
                                                        "; brought that window to the front"));
    EXPECT_FALSE(root.exists(QStringLiteral("work/actfile.txt"))) << "the second sent a request";
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(OnePicker, TwoStartsAtTheSameMomentLeaveOneWindow)
{
    QProcess& a = picker.start();
    QProcess& b = picker.start();
    QProcess* ended = firstToEnd(a, b);
    ASSERT_NE(ended, nullptr) << "both kept running";
    EXPECT_EQ(ended->exitCode(), 0);
    QProcess& survivor = ended == &a ? b : a;
    EXPECT_TRUE(firstAnswers());
    EXPECT_EQ(survivor.state(), QProcess::Running);
}

TEST_F(OnePicker, ACopyThatDiedDoesNotKeepTheNextFromRunning)
{
    QProcess& dead = picker.start();
    ASSERT_TRUE(firstAnswers());
    dead.kill(); // its lock and socket stay behind
    ASSERT_TRUE(dead.waitForFinished(kPatience));

    QProcess& next = picker.start();
    EXPECT_TRUE(firstAnswers());
    EXPECT_FALSE(next.waitForFinished(500)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(next.state(), QProcess::Running);
}

} // namespace
