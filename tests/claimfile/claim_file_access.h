#pragma once
// The claim file as the practice software writes it and as a send reads it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace claimfile_tests {

// Opens (creating it when missing), appends in one write, closes.
inline void appendAsThePracticeDoes(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// The file from `offset` on; empty when it cannot be read.
inline QByteArray readFrom(const QString& path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return {};
    return file.readAll();
}

} // namespace claimfile_tests
