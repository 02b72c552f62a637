/*
 * Wraps a QTemporaryDir, which is removed with the object, and resolves names inside it. write
 * creates parent folders and throws on a failed or short write, since that is the test's own
 * set-up. read returns empty bytes for a missing file, the same as for an empty one.
 */
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() : path_(dir_.path())
{
    // An invalid temporary dir would leave every path pointing nowhere, so construction fails
    // loudly instead.
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString TempFolder::file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return p;
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool TempFolder::exists(const QString& name) const { return QFileInfo::exists(file(name)); }

} // namespace testing_support
