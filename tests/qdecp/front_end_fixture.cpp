/*
 * Makes the fixture's two folders under its temporary root and writes the files a test needs into
 * them: qdecp.ini in the program folder and an executable qddata in the working folder. The
 * accessors below reach the same folders through the root's "work/" and "prog/" paths, which are
 * the folders that workFolder and programFolder name.
 */
#include "front_end_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qdecp_test {

FrontEnd::FrontEnd()
{
    QDir().mkpath(programFolder);
    QDir().mkpath(workFolder);
    // Each text the reporter hands to its log failure sink is appended to logFailures, where a
    // test can read it.
    reporter.setLogFailureSink([this](const QString& text) { logFailures.append(text); });
}

void FrontEnd::configure(const QString& workFolderSetting, const QString& retrieve)
{
    QByteArray ini = "[ECP App]\r\nPath=" + workFolderSetting.toUtf8() + "\r\n";
    // A null retrieve, the default, leaves the [PTE Claims] section out; an empty but non-null one
    // writes "Retrieve=" with no value.
    if (!retrieve.isNull()) ini += "[PTE Claims]\r\nRetrieve=" + retrieve.toUtf8() + "\r\n";
    putProg(QStringLiteral("qdecp.ini"), ini);
}

void FrontEnd::installExtractor()
{
    putWork(QStringLiteral("qddata"), "#!/bin/sh\n");
    // Read, write and execute for the owner only, so the file in the working folder is executable.
    QFile::setPermissions(workFolder + QStringLiteral("/qddata"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray FrontEnd::work(const QString& name) const { return root.read(QStringLiteral("work/") + name); }
bool FrontEnd::workHas(const QString& name) const { return root.exists(QStringLiteral("work/") + name); }
void FrontEnd::putWork(const QString& name, const QByteArray& bytes) const
{
    root.write(QStringLiteral("work/") + name, bytes);
}
QByteArray FrontEnd::prog(const QString& name) const { return root.read(QStringLiteral("prog/") + name); }
bool FrontEnd::progHas(const QString& name) const { return root.exists(QStringLiteral("prog/") + name); }
void FrontEnd::putProg(const QString& name, const QByteArray& bytes) const
{
    root.write(QStringLiteral("prog/") + name, bytes);
}

} // namespace qdecp_test
