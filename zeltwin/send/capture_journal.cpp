/*
 * Writes, reads and manages the capture journal. startRecord and commitMark build its two records
 * as lines of a keyword and a percent-encoded value, and readJournal parses them back through
 * JournalReader in the same fixed order. JournalFile keeps the journal open through one capture:
 * start replaces the file's content with the synced start record, commit appends the synced commit
 * mark, and withdrawCommit cuts the file back to the start record's length, kept in startSize_.
 * captureCutShortOn and emptyJournal each open the journal by path on their own, one to ask
 * whether an uncommitted capture wrote into a file, the other to truncate the journal to nothing.
 */
#include "capture_journal.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin {

namespace {

// Lines of "<keyword> <value>"; paths and names percent-encoded, so that no
// blank, line end or other byte of theirs can break a line.
constexpr char kFirstLine[] = "ZeltWin spool capture journal 1";
constexpr char kStarted[] = "started";
constexpr char kCommitted[] = "committed";
constexpr char kEnd[] = "end";

// toPercentEncoding turns blanks, line ends and '%' into %XX, so no value can split a line;
// JournalReader::value undoes it with fromPercentEncoding.
QByteArray encoded(const QByteArray& bytes) { return bytes.toPercentEncoding(); }
// Paths become their local file-name bytes first, the same bytes the reader turns back with
// QFile::decodeName.
QByteArray encoded(const QString& path) { return encoded(QFile::encodeName(path)); }

void addLine(QByteArray& text, const char* keyword, const QByteArray& value = {})
{
    text += keyword;
    // An empty value writes the keyword alone, which value() on reading treats as no value,
    // because it looks for the keyword followed by a blank.
    if (!value.isEmpty()) text += ' ' + value;
    text += '\n';
}

// A spool file's own name: one name in the folder, never a path.
bool isSpoolFileName(const QByteArray& name)
{
    // Needs at least one byte before a ".SPL" ending in any case, and no '/' or NUL, so a name
    // read back can only name an entry directly in the spool folder: "A.spl" passes, while ".SPL"
    // and "x/A.SPL" fail.
    return name.size() > 4 && !name.contains('/') && !name.contains('\0') &&
           ::strncasecmp(name.constData() + name.size() - 4, ".SPL", 4) == 0;
}

// Reads the journal's lines in order.
class JournalReader {
public:
    // Text ending in '\n' splits into lines plus one last empty piece; atEnd relies on that piece.
    explicit JournalReader(const QByteArray& text) : lines_(text.split('\n')) {}

    bool line(const char* keyword)
    {
        // Only a line that is exactly the keyword matches; "started x" does not.
        if (next_ >= lines_.size() || lines_[next_] != keyword) return false;
        ++next_;
        return true;
    }

    // The value of the next line when it has `keyword`.
    std::optional<QByteArray> value(const char* keyword)
    {
        if (next_ >= lines_.size()) return std::nullopt;
        // The blank is part of the match, so "claims" does not take a line "claimsX 5 p".
        const QByteArray key = QByteArray(keyword) + ' ';
        if (!lines_[next_].startsWith(key)) return std::nullopt;
        // The reader advances only on a match, so a failed try leaves the line for the next check.
        return QByteArray::fromPercentEncoding(lines_[next_++].mid(key.size()));
    }

    bool path(const char* keyword, QString& path)
    {
        const auto found = value(keyword);
        if (found) path = QFile::decodeName(*found);
        // path is assigned even when empty, but an empty path counts as not found.
        return found && !found->isEmpty();
    }

    // "<keyword> <size> <path>"
    bool sizeAndPath(const char* keyword, qint64& size, QString& path)
    {
        const auto found = value(keyword);
        if (!found) return false;
        // The first blank ends the size, because digits hold none; blanks decoded from the path
        // stay in the path. With "120 /a b.txt" the size is 120 and the path is "/a b.txt". No
        // blank (-1) or a leading blank (0) fails blank > 0.
        const qsizetype blank = found->indexOf(' ');
        bool ok = false;
        size = found->left(blank).toLongLong(&ok);
        path = QFile::decodeName(found->mid(blank + 1));
        return blank > 0 && ok && size >= 0 && !path.isEmpty();
    }

    // The names of the lines with `keyword` that follow; false when one is
    // not a spool file's name.
    bool names(const char* keyword, std::vector<QByteArray>& names)
    {
        // Stops at the first line without the keyword, so a run of zero "earlier" lines simply
        // goes on to "started".
        while (const auto name = value(keyword)) {
            if (!isSpoolFileName(*name)) return false;
            names.push_back(*name);
        }
        return true;
    }

    // The text ended with the last line read (and its line end).
    bool atEnd() const { return next_ + 1 == lines_.size() && lines_[next_].isEmpty(); }

private:
    QList<QByteArray> lines_;
    qsizetype next_ = 0;
};

bool readStart(JournalReader& reader, CaptureJournal& journal)
{
    // The order must be that of startRecord; one line missing or out of place makes the reading
    // Damaged.
    return reader.line(kFirstLine) && reader.sizeAndPath("claims", journal.claimSize, journal.claimPath) &&
           reader.sizeAndPath("report", journal.reportSize, journal.reportPath) &&
           reader.path("spool", journal.spoolFolder) && reader.names("earlier", journal.earlier) &&
           reader.line(kStarted);
}

bool readCommit(JournalReader& reader, CaptureJournal& journal)
{
    // A mark counts only when whole through "end" with nothing after it.
    return reader.line(kCommitted) && reader.names("captured", journal.captured) && reader.line(kEnd) &&
           reader.atEnd();
}

} // namespace

QString captureJournalPath(const platform::ProgramFolder& folder)
{
    return folder.file(QStringLiteral("SpoolCapture.jnl"));
}

QByteArray startRecord(const CaptureJournal& journal)
{
    QByteArray text;
    addLine(text, kFirstLine);
    addLine(text, "claims", QByteArray::number(journal.claimSize) + ' ' + encoded(journal.claimPath));
    addLine(text, "report", QByteArray::number(journal.reportSize) + ' ' + encoded(journal.reportPath));
    addLine(text, "spool", encoded(journal.spoolFolder));
    for (const QByteArray& name : journal.earlier) addLine(text, "earlier", encoded(name));
    addLine(text, kStarted);
    return text;
}

QByteArray commitMark(const std::vector<QByteArray>& captured)
{
    QByteArray text;
    addLine(text, kCommitted);
    for (const QByteArray& name : captured) addLine(text, "captured", encoded(name));
    addLine(text, kEnd);
    return text;
}

JournalReading readJournal(const QByteArray& text)
{
    using State = JournalReading::State;
    JournalReading reading;
    // Without a "started" line closing the start record, the reading stays None: this covers an
    // emptied journal and a start record cut short before its last line.
    if (!text.contains(QByteArray("\n") + kStarted + '\n')) return reading;
    JournalReader reader(text);
    if (!readStart(reader, reading.journal)) {
        reading.state = State::Damaged;
        return reading;
    }
    // A mark that is not whole was never synced: nothing was deleted under it.
    CaptureJournal committed = reading.journal;
    committed.committed = readCommit(reader, committed);
    if (committed.committed) reading.journal = std::move(committed);
    reading.state = reading.journal.committed ? State::Committed : State::Started;
    return reading;
}

JournalFile::~JournalFile()
{
    if (fd_ >= 0) ::close(fd_);
}

platform::FileResult JournalFile::fail(int code)
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return platform::FileError{code, path_, QString::fromLocal8Bit(std::strerror(code))};
}

platform::FileResult JournalFile::start(const CaptureJournal& journal)
{
    const QByteArray name = QFile::encodeName(path_);
    // O_EXCL tells whether this call made the file; only a new file needs its folder synced for
    // the entry to survive a power cut.
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    const bool made = fd_ >= 0;
    // An existing journal is reopened; O_NONBLOCK keeps the open from waiting on a FIFO or device,
    // which the fstat check then rejects.
    if (!made && errno == EEXIST) fd_ = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return fail(errno);
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return fail(EINVAL);
    if (made)
        if (auto failed = platform::syncFolderOf(path_)) return fail(failed->code);
    const QByteArray record = startRecord(journal);
    // Truncating first makes the new start record replace whatever the file held.
    if (::ftruncate(fd_, 0) != 0) return fail(errno);
    if (const auto failed = platform::writeAllTo(fd_, record)) return fail(*failed);
    if (::fdatasync(fd_) != 0) return fail(errno);
    // Kept so that withdrawCommit cuts back to exactly the start record.
    startSize_ = record.size();
    return std::nullopt;
}

platform::FileResult JournalFile::commit(const std::vector<QByteArray>& captured)
{
    if (fd_ < 0) return fail(EBADF);
    // Unlike start, a failed commit keeps the descriptor, so withdrawCommit can still cut the mark
    // out.
    if (const auto failed = platform::writeAllTo(fd_, commitMark(captured))) return platform::FileError{*failed, path_, {}};
    if (::fdatasync(fd_) != 0) return platform::FileError{errno, path_, {}};
    return std::nullopt;
}

bool JournalFile::withdrawCommit()
{
    // The lseek puts the write position back at the start record's end, so a later commit appends
    // directly after it.
    return fd_ >= 0 && ::ftruncate(fd_, off_t(startSize_)) == 0 && ::lseek(fd_, off_t(startSize_), SEEK_SET) >= 0 &&
           ::fdatasync(fd_) == 0;
}

namespace {

bool sameFile(const QString& one, const QString& other)
{
    struct stat a {}, b {};
    // Compares device and inode, so two spellings or links of one file match; a path that cannot
    // be stat-ed never matches.
    return ::stat(QFile::encodeName(one).constData(), &a) == 0 && ::stat(QFile::encodeName(other).constData(), &b) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool captureCutShortOn(const QString& path, const QString& file)
{
    QFile journal(path);
    // A journal that cannot be opened as a regular file counts as no capture cut short.
    if (platform::openRegularFile(journal, path)) return false;
    const JournalReading reading = readJournal(journal.readAll());
    // A committed capture's lines belong in the batch, so only Started counts.
    if (reading.state != JournalReading::State::Started) return false;
    return sameFile(reading.journal.claimPath, file) || sameFile(reading.journal.reportPath, file);
}

int emptyJournal(const QString& path)
{
    // Synced: a journal that the power cut brought back would have the next
    // capture cut the batch files at old sizes, or delete spool files that
    // have taken the captured ones' names since.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // No journal at all means nothing to empty, which counts as success.
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    // errno is read from the failing ftruncate or fdatasync before close can change it.
    const int error = ::ftruncate(fd, 0) == 0 && ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

QString cutBackContext(const QString& path)
{
    return path + QStringLiteral(" may end in a partly written claim: it could not be cut back");
}

QString journalContext(const QString& path)
{
    return path + QStringLiteral(": the journal of the capture could not be written");
}

} // namespace zeltwin
