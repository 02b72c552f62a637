#pragma once
// The built claim picker copied into a program folder and started there,
// offscreen, as the practice's copy would run; stopped when dropped.

#include <QProcess>
#include <QString>
#include <memory>

namespace testing_support {

class InstalledPicker {
public:
    // Copies the built `qdecp` into `programFolder` (once).
    explicit InstalledPicker(QString programFolder);
    ~InstalledPicker();

    // Starts one more copy of the program in its folder.
    QProcess& start();

    // The name a running copy answers under.
    QString instanceName() const;

    const QString& program() const { return program_; }

private:
    QString folder_;
    QString program_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace testing_support
