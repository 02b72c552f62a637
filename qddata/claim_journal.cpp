/*
 * Writes and reads the journal lines. record appends one line per claim, "submitId claimFileEnd
 * reportEnd", through the AppendFile. readJournal parses the file back and stops at the first line
 * that is unfinished, too long or malformed, or whose offsets go backwards.
 */
#include "claim_journal.h"

#include <QFile>

namespace qddata {

namespace {

// A line is three whole numbers; a longer one is no line of this file.
constexpr qint64 kMaxLineBytes = 80;

std::optional<JournalEntry> parseEntry(const QByteArray& line, const JournalEntry& previous)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 3) return std::nullopt;
    bool ok[3] = {};
    // All three fields must parse as whole numbers; an empty field or text such as "12a" fails its
    // ok flag.
    JournalEntry entry{fields[0].toLongLong(&ok[0]), fields[1].toLongLong(&ok[1]), fields[2].toLongLong(&ok[2])};
    // The files only grow from one claim to the next.
    if (!ok[0] || !ok[1] || !ok[2] || entry.claimFileEnd < previous.claimFileEnd || entry.reportEnd < previous.reportEnd)
        return std::nullopt;
    return entry;
}

} // namespace

bool ClaimJournal::record(qint64 submitId, qint64 claimFileEnd, qint64 reportEnd)
{
    return file_.append(QByteArray::number(submitId) + ' ' + QByteArray::number(claimFileEnd) + ' '
                        + QByteArray::number(reportEnd) + '\n');
}

std::optional<std::vector<JournalEntry>> readJournal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::vector<JournalEntry> entries;
    JournalEntry previous;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kMaxLineBytes);
        // A line with no newline ends the entries; this covers a line cut off by a crash and one
        // longer than kMaxLineBytes - 1 bytes, which readLine returns cut short.
        if (!line.endsWith('\n')) break;
        auto entry = parseEntry(line, previous);
        if (!entry) break;
        // pos() is just past this line's newline, so journalEnd is the length to give openAt to go
        // on after this entry.
        entry->journalEnd = file.pos();
        entries.push_back(*entry);
        previous = *entry;
    }
    return entries;
}

} // namespace qddata
