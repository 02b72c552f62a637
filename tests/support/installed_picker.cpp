/*
 * Copies the built picker into a program folder and starts any number of copies of it there,
 * without a display. The copies are owned by this object and killed when it goes.
 */
#include "installed_picker.h"

#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace testing_support {

InstalledPicker::InstalledPicker(QString programFolder)
    : folder_(std::move(programFolder)), program_(folder_ + QStringLiteral("/qdecp"))
{
    QDir().mkpath(folder_);
    // An existing file is left in place. Several pickers on one folder therefore share the first
    // copy.
    if (!QFile::exists(program_)) QFile::copy(QStringLiteral(ZELT_PROGRAM_DIR "/qdecp"), program_);
}

InstalledPicker::~InstalledPicker()
{
    // Copies that have already exited are skipped; each running one is killed and given up to five
    // seconds to end.
    for (auto& process : processes_) {
        if (process->state() == QProcess::NotRunning) continue;
        process->kill();
        process->waitForFinished(5000);
    }
}

QProcess& InstalledPicker::start()
{
    // Each process lives on the heap. The returned reference therefore stays valid while later
    // starts grow the vector.
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    // The working folder is the program folder, as for the installed copy.
    process->setWorkingDirectory(folder_);
    process->start(program_, {});
    process->waitForStarted(5000);
    processes_.push_back(std::move(process));
    return *processes_.back();
}

// Derived from the program folder, so every copy started from one folder answers under the same
// name.
QString InstalledPicker::instanceName() const { return platform::instanceName(QStringLiteral("qdecp"), folder_); }

} // namespace testing_support
