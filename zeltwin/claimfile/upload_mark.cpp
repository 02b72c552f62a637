/*
 * Writes and reads the upload mark as a short text: a heading, the source file's name as hex of
 * its local encoding, and the byte count, put on disk whole by writeWholeFile. readUploadMark is
 * lenient. Any existing mark file yields a mark stamped with the file's modification time, and its
 * fields are filled only when the heading matches. That way unsettledUploadText can always state
 * at least the kind of upload and when it began.
 */
#include "upload_mark.h"

#include "platform/program_folder.h"
#include "sent_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zeltwin {

namespace {

const QByteArray kHeading = "zeltwin upload under way 1";

} // namespace

QString uploadMarkPath(const QString& backupFolder, bool statements)
{
    return platform::joinPath(backupFolder, statements ? QStringLiteral("StatementSending.rec")
                                                       : QStringLiteral("ClaimsSending.rec"));
}

platform::FileResult writeUploadMark(const QString& path, const UploadMark& mark)
{
    QByteArray text = kHeading + '\n';
    text += "file " + QFile::encodeName(mark.file).toHex() + '\n';
    text += "bytes " + QByteArray::number(mark.bytes) + '\n';
    QDir().mkpath(QFileInfo(path).path());
    return platform::writeWholeFile(path, text);
}

std::optional<UploadMark> readUploadMark(const QString& path)
{
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    UploadMark mark;
    // The start time comes from the file's modification time, not from its text, so even an
    // unreadable mark has one.
    mark.started = QFileInfo(path).lastModified();
    // A mark that cannot be opened is still returned, with no file name or byte count.
    if (!file.open(QIODevice::ReadOnly)) return mark;
    // At most 64 KiB is read.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    if (lines.isEmpty() || lines.first() != kHeading) return mark;
    for (const QByteArray& line : lines) {
        const qsizetype blank = line.indexOf(' ');
        // A line is split at its first space; a line without a space has an empty value.
        const QByteArray key = line.left(blank), value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (key == "file") mark.file = QFile::decodeName(QByteArray::fromHex(value));
        else if (key == "bytes") mark.bytes = qMax(0LL, value.toLongLong());
    }
    return mark;
}

platform::FileResult removeUploadMark(const QString& path) { return removeOwnFile(path); }

QString unsettledUploadText(const UploadMark& mark, bool statements)
{
    const QString kind = statements ? QStringLiteral("statements") : QStringLiteral("claims");
    QString what = QStringLiteral("The %1").arg(kind);
    if (!mark.file.isEmpty()) what += QStringLiteral(" of %1").arg(QDir::toNativeSeparators(mark.file));
    if (mark.bytes > 0) what += QStringLiteral(" (%1 bytes)").arg(mark.bytes);
    QString when;
    // The date and time are added only when the modification time could be read.
    if (mark.started.isValid())
        when = QStringLiteral(" on %1 at %2").arg(mark.started.toString(QStringLiteral("MM/dd/yyyy")),
                                                   mark.started.toString(QStringLiteral("hh:mm")));
    return QStringLiteral("%1 were being sent%2 when ZeltWin stopped, before the host's answer came: they may have "
                          "reached the host. Check the clearinghouse's report or web site before sending them again.")
        .arg(what, when);
}

} // namespace zeltwin
