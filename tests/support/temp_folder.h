#pragma once
// A temporary folder for one test, with small helpers to write and read
// files in it as bytes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class TempFolder {
public:
    TempFolder();
    const QString& path() const { return path_; }
    QString file(const QString& name) const;
    // Writes bytes to `name` (folders created as needed); returns the path.
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

} // namespace testing_support
