/*
 * Builds the summary file SVPICKUP.LOG next to the claim file. writeEcfSummary first keeps the
 * previous non-empty log as SVPICKUP.ZLT, or removes an empty one. It then reads the claim file
 * from offset `from` and, for each line starting with '1', writes one fixed-width record that
 * ecfSummaryRecord makes from that line and the line after it. Records are converted to ANSI, end
 * in CRLF and go through a WholeFileWriter that is committed only when every write succeeded; any
 * error goes to passOverOrRaise.
 */
#include "ecf_summary.h"
#include "file_operations.h"

#include "batch_file.h"
#include "line_reader.h"
#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zeltwin {

using platform::basic::Mid;
using platform::basic::Trim;

namespace {

// position is 1-based. The value is cut to width and overwrites the same number of characters, so
// the record's length never changes; position 22 with width 11 fills 0-based indexes 21 to 31.
void putField(QString& record, int position, int width, const QString& value)
{
    const QString text = value.left(width);
    record.replace(position - 1, text.size(), text);
}

// A number padded with leading zeros to 11 places; digits are laid out as
// text so that no digit is lost; any other text is kept as it is.
QString elevenDigits(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    // "123" becomes "00000000123"; eleven or more digits stay as they are.
    if (digits.match(text).hasMatch()) return text.size() >= 11 ? text : QString(11 - text.size(), QLatin1Char('0')) + text;
    // Signed or decimal numbers go through FormatNumber with an eleven-zero pattern instead.
    if (number.match(text).hasMatch()) return platform::basic::FormatNumber(platform::basic::Val(text), QStringLiteral("00000000000"));
    return text;
}

} // namespace

QString ecfSummaryRecord(const QString& claimLine, const QString& nextLine)
{
    // The record starts as all blanks, so any field not written stays blank.
    QString record(kEcfRecordLength, QLatin1Char(' '));
    const QString claimId = Trim(Mid(claimLine, 171, 20));
    putField(record, 1, 20, claimId);
    putField(record, 21, 1, QStringLiteral("0"));
    // The claim ID appears twice: as text in columns 1 to 20, and in its eleven-digit form in
    // columns 22 to 32.
    putField(record, 22, 11, elevenDigits(claimId));
    putField(record, 33, 15, Trim(Mid(claimLine, 2, 16)));
    putField(record, 48, 12, Trim(Mid(claimLine, 17, 12)));
    putField(record, 60, 1, Trim(Mid(claimLine, 29, 1)));
    // Columns 61 to 101 are filled only from a following line that starts with '2'; otherwise they
    // stay blank.
    if (nextLine.startsWith(QLatin1Char('2'))) {
        putField(record, 61, 17, Trim(Mid(nextLine, 13, 17)));
        putField(record, 78, 24, Trim(Mid(nextLine, 30, 25)));
    }
    return record;
}

namespace {

// Keeps the last non-empty summary as SVPICKUP.ZLT; drops an empty one.
void keepPreviousSummary(SendRun& run, const QString& logPath, const QString& zltPath)
{
    const QFileInfo log(logPath);
    if (!log.exists()) return;
    // A copy, not a move: the log itself is written anew below.
    if (log.size() > 0) {
        if (const auto error = copyReplacing(logPath, zltPath)) run.passOverOrRaise(*error);
    } else if (const auto error = removeFile(logPath)) {
        run.passOverOrRaise(*error);
    }
}

} // namespace

void writeEcfSummary(SendRun& run, const QString& claimFile, qint64 from)
{
    const QString base = folderPart(claimFile) + QStringLiteral("SVPICKUP.");
    const QString logPath = platform::pathForWriting(base + QStringLiteral("LOG"));
    const QString zltPath = platform::pathForWriting(base + QStringLiteral("ZLT"));
    keepPreviousSummary(run, logPath, zltPath);

    QFile claims(claimFile);
    // Seeking to `from` summarizes only the lines from that offset on.
    if (!claims.open(QIODevice::ReadOnly) || !claims.seek(from)) return run.passOverOrRaise(openError(claimFile, false));
    platform::WholeFileWriter summary(logPath);
    if (summary.open()) return run.passOverOrRaise(openError(logPath, true));

    LineReader reader(claims);
    platform::FileResult written;
    while (!reader.atEnd() && !written) {
        const QString line = reader.readLine();
        if (!line.startsWith(QLatin1Char('1'))) continue;
        // The line after a '1' line is read for its fields, and the loop goes on after it.
        const QString next = reader.atEnd() ? QString() : reader.readLine();
        written = summary.write(platform::toAnsi(ecfSummaryRecord(line, next)) + "\r\n");
    }
    // The commit runs only when no write failed, so passOverOrRaise gets a single error at most.
    if (!written) written = summary.commit();
    if (written) run.passOverOrRaise(writeError(*written));
}

} // namespace zeltwin
