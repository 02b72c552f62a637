// A power cut during the clearing. The clearing and the practice software
// run for real while every write, cut, sync, rename and removal they make
// in the office folder is noted (the system calls are caught in this test
// program); then the files are rebuilt as a power cut at each point of that
// list may leave them: writes not synced dropped, a write kept up to a
// page, a grown file holding zeros, a rename without its file's data. Each
// state is recovered as the next start does, with and without a claim the
// practice software appends first, and every claim is judged: sent once,
// whole, never twice, none lost that reached the disk.

#include "claim_file_access.h"
#include "support/temp_folder.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/claimfile/sent_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zeltwin;
using namespace claimfile_tests;

namespace {

constexpr qint64 kPage = 4096;

struct Op {
    enum Kind { Write, Cut, Sync, Rename, Unlink } kind;
    QString path, to;
    qint64 at = 0;  // a write's offset, a cut's length
    QByteArray bytes;
    bool practice = false;  // the practice software's, never torn by the model
    bool folder = false;    // a sync of a folder
};

std::atomic<bool> g_noting{false};
std::atomic<bool> g_practice{false};
QString g_root;
std::vector<Op> g_ops;

QString pathOfFd(int fd)
{
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
}

bool ours(const QString& path) { return !path.isEmpty() && path.startsWith(g_root); }

void note(Op op)
{
    op.practice = g_practice;
    g_ops.push_back(std::move(op));
}

void noteWrite(int fd, const void* bytes, ssize_t written, qint64 at)
{
    if (!g_noting || written <= 0) return;
    const QString path = pathOfFd(fd);
    if (ours(path)) note({Op::Write, path, {}, at, QByteArray(static_cast<const char*>(bytes), int(written))});
}

qint64 writeOffset(int fd)
{
    if (!g_noting) return 0;
    if (::fcntl(fd, F_GETFL) & O_APPEND) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_size : 0;
    }
    return ::lseek(fd, 0, SEEK_CUR);
}

template <typename F> F real(const char* name) { return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name)); }

} // namespace

// The calls the clearing and the practice software make, noted on their way.
extern "C" {
ssize_t write(int fd, const void* buf, size_t n)
{
    static const auto call = real<ssize_t (*)(int, const void*, size_t)>("write");
    const qint64 at = writeOffset(fd);
    const ssize_t done = call(fd, buf, n);
    noteWrite(fd, buf, done, at);
    return done;
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at)
{
    static const auto call = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t done = call(fd, buf, n, at);
    noteWrite(fd, buf, done, at);
    return done;
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at)
{
    static const auto call = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const ssize_t done = call(fd, buf, n, at);
    noteWrite(fd, buf, done, at);
    return done;
}
int ftruncate(int fd, off_t length)
{
    static const auto call = real<int (*)(int, off_t)>("ftruncate");
    const int done = call(fd, length);
    if (g_noting && done == 0 && ours(pathOfFd(fd))) note({Op::Cut, pathOfFd(fd), {}, length, {}});
    return done;
}
int ftruncate64(int fd, off_t length)
{
    static const auto call = real<int (*)(int, off_t)>("ftruncate64");
    const int done = call(fd, length);
    if (g_noting && done == 0 && ours(pathOfFd(fd))) note({Op::Cut, pathOfFd(fd), {}, length, {}});
    return done;
}
static int noteSync(int fd, int done)
{
    if (g_noting && done == 0 && ours(pathOfFd(fd) + '/')) {
        const QString path = pathOfFd(fd);
        Op op{Op::Sync, path, {}, 0, {}};
        op.folder = QFileInfo(path).isDir();
        note(op);
    }
    return done;
}
int fsync(int fd) { return noteSync(fd, real<int (*)(int)>("fsync")(fd)); }
int fdatasync(int fd) { return noteSync(fd, real<int (*)(int)>("fdatasync")(fd)); }
int rename(const char* from, const char* to)
{
    static const auto call = real<int (*)(const char*, const char*)>("rename");
    const int done = call(from, to);
    if (g_noting && done == 0 && ours(QFile::decodeName(to)))
        note({Op::Rename, QFile::decodeName(from), QFile::decodeName(to), 0, {}});
    return done;
}
int unlink(const char* path)
{
    static const auto call = real<int (*)(const char*)>("unlink");
    const int done = call(path);
    if (g_noting && done == 0 && ours(QFile::decodeName(path))) note({Op::Unlink, QFile::decodeName(path), {}, 0, {}});
    return done;
}
}

namespace {

// The files as the disk holds them for sure, and what is still in flight.
struct Disk {
    struct File {
        QByteArray durable;
        std::vector<const Op*> pending;
    };
    std::map<int, File> files;
    std::map<QString, int> names, durableNames;
    std::vector<std::pair<const Op*, int>> pendingFolder;  // renames, removals, creations (op null) with their file
    int nextId = 0;

    int fileOf(const QString& path)
    {
        const auto found = names.find(path);
        if (found != names.end()) return found->second;
        const int id = nextId++;
        names[path] = id;
        files[id] = {};
        pendingFolder.push_back({nullptr, id});
        creations[id] = path;
        return id;
    }
    std::map<int, QString> creations;

    static void apply(QByteArray& bytes, const Op& op)
    {
        if (op.kind == Op::Cut) {
            bytes.resize(op.at, '\0');
            return;
        }
        if (bytes.size() < op.at + op.bytes.size()) bytes.resize(op.at + op.bytes.size(), '\0');
        bytes.replace(op.at, op.bytes.size(), op.bytes);
    }
    void applyFolder(std::map<QString, int>& into, const std::pair<const Op*, int>& change) const
    {
        if (!change.first) {
            into[creations.at(change.second)] = change.second;
        } else if (change.first->kind == Op::Rename) {
            into.erase(change.first->path);
            into[change.first->to] = change.second;
        } else {
            into.erase(change.first->path);
        }
    }

    void take(const Op& op)
    {
        switch (op.kind) {
        case Op::Write:
        case Op::Cut:
            files[fileOf(op.path)].pending.push_back(&op);
            break;
        case Op::Sync:
            if (op.folder) {
                for (const auto& change : pendingFolder) applyFolder(durableNames, change);
                pendingFolder.clear();
            } else if (names.count(op.path)) {
                File& file = files[names[op.path]];
                for (const Op* p : file.pending) apply(file.durable, *p);
                file.pending.clear();
            }
            break;
        case Op::Rename: {
            const int id = names.at(op.path);
            names.erase(op.path);
            names[op.to] = id;
            pendingFolder.push_back({&op, id});
            break;
        }
        case Op::Unlink:
            pendingFolder.push_back({&op, names.at(op.path)});
            names.erase(op.path);
            break;
        }
    }
};

using State = std::map<QString, QByteArray>;

// How one file comes through: its first `applied` writes in flight land,
// and the next one is torn as `tear` says.
enum class Tear { None, UpToAPage, AsZeros };

QByteArray contentAfter(const Disk::File& file, size_t applied, Tear tear)
{
    QByteArray bytes = file.durable;
    for (size_t i = 0; i < applied && i < file.pending.size(); ++i) Disk::apply(bytes, *file.pending[i]);
    if (tear == Tear::None || applied >= file.pending.size()) return bytes;
    const Op& next = *file.pending[applied];
    if (next.kind != Op::Write || next.practice) return bytes;
    if (tear == Tear::UpToAPage) {
        const qint64 pageEnd = (next.at / kPage + 1) * kPage;
        const qint64 kept = qMin<qint64>(next.bytes.size(), pageEnd - next.at);
        if (kept >= next.bytes.size()) return bytes;
        Op part = next;
        part.bytes.truncate(kept);
        Disk::apply(bytes, part);
    } else if (next.at + next.bytes.size() > bytes.size()) {
        bytes.resize(next.at + next.bytes.size(), '\0');
    }
    return bytes;
}

struct Crash {
    State files;
    const char* kind;
};

// One way a file comes through the cut.
struct Fate {
    size_t applied;
    Tear tear;
};

// Every way each file with writes in flight may come through.
std::vector<Fate> fatesOf(const Disk::File& file)
{
    std::vector<Fate> fates;
    for (size_t applied = 0; applied <= file.pending.size(); ++applied)
        for (Tear tear : {Tear::None, Tear::UpToAPage, Tear::AsZeros})
            if (tear == Tear::None || (applied < file.pending.size() && !file.pending[applied]->practice))
                fates.push_back({applied, tear});
    return fates;
}

const char* kindOf(bool renamedEarly, bool dropped, Tear worst)
{
    return worst == Tear::UpToAPage ? "a write kept up to a page"
           : worst == Tear::AsZeros ? "a grown file with zeros"
           : renamedEarly && dropped ? "a rename landed, writes not synced dropped"
           : dropped                 ? "writes not synced dropped"
                                     : "everything in flight landed";
}

// Every state a power cut at this point may leave, by kind: each file's
// fate with every other file's, with the folders' changes landed in order
// up to any point.
std::vector<Crash> crashStates(const Disk& disk)
{
    std::vector<int> inFlight;
    std::vector<std::vector<Fate>> fates;
    for (const auto& [id, file] : disk.files) {
        if (file.pending.empty()) continue;
        inFlight.push_back(id);
        fates.push_back(fatesOf(file));
    }
    std::vector<Crash> states;
    for (size_t folderDone = 0; folderDone <= disk.pendingFolder.size(); ++folderDone) {
        std::map<QString, int> names = disk.durableNames;
        for (size_t i = 0; i < folderDone; ++i) disk.applyFolder(names, disk.pendingFolder[i]);
        std::vector<size_t> pick(inFlight.size(), 0);
        for (;;) {
            std::map<int, Fate> fateOf;
            bool dropped = false;
            Tear worst = Tear::None;
            for (size_t i = 0; i < inFlight.size(); ++i) {
                const Fate& f = fates[i][pick[i]];
                fateOf[inFlight[i]] = f;
                dropped = dropped || f.applied < disk.files.at(inFlight[i]).pending.size();
                if (f.tear != Tear::None) worst = f.tear;
            }
            State s;
            for (const auto& [name, id] : names) {
                const auto fate = fateOf.find(id);
                s[name] = fate == fateOf.end() ? disk.files.at(id).durable
                                               : contentAfter(disk.files.at(id), fate->second.applied, fate->second.tear);
            }
            states.push_back({s, kindOf(folderDone > 0, dropped, worst)});
            size_t i = 0;
            while (i < pick.size() && ++pick[i] == fates[i].size()) pick[i++] = 0;
            if (i == pick.size()) break;
        }
    }
    return states;
}

QByteArray claim(const char* who, int n)
{
    return QByteArray("CLAIM ") + who + QByteArray::number(n).rightJustified(4, '0')
           + " SMITH JOHN 010203 D0120 100.00 AETNA 123456789\r\n";
}

QByteArray claims(const char* who, qint64 bytes)
{
    QByteArray all;
    for (int n = 0; all.size() < bytes; ++n) all += claim(who, n);
    return all;
}

struct Scenario {
    const char* what;
    qint64 sentBytes, restBytes, lateBytes;  // the batch, claims added during the session, and after the record
    bool deleteMode;
};

struct Office {
    testing_support::TempFolder top;
    QString folder = top.file("office");
    QString claimFile = folder + "/claims.txt";
    QString recordPath = folder + "/Backup/ClaimsSent.rec";
    QString keptInode = top.file("keep/claims.txt");  // a second name for the claim file's own inode
};

// Puts the files of a state in place; the claim file keeps its identity.
void rebuild(const Office& office, const State& state)
{
    QDir(office.folder).removeRecursively();
    QDir().mkpath(office.folder + "/Backup");
    for (const auto& [name, bytes] : state) {
        if (name == office.claimFile) {
            ASSERT_EQ(::link(QFile::encodeName(office.keptInode).constData(), QFile::encodeName(name).constData()), 0);
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(0));
            ASSERT_EQ(file.write(bytes), bytes.size());
        } else {
            QDir().mkpath(QFileInfo(name).path());
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
    }
}

struct Judgement {
    int lost = 0, twice = 0, torn = 0;
    bool fine() const { return lost + twice + torn == 0; }
};

// Every claim once: the batch went already; `required` claims must go
// exactly once more (or stay for the next send), `optional` ones (never on
// the disk before the cut) at most once.
Judgement judge(const QByteArray& nextSend, const QByteArray& sent, const QByteArray& required, const QByteArray& optional)
{
    Judgement j;
    std::map<QByteArray, int> seen;
    for (const QByteArray& line : nextSend.split('\n')) {
        if (line.isEmpty()) continue;
        const QByteArray whole = line + '\n';
        if (!required.contains(whole) && !optional.contains(whole)) ++j.torn;
        if (sent.contains(whole)) ++j.twice;
        ++seen[whole];
    }
    for (const auto& [line, count] : seen)
        if (count > 1) ++j.twice;
    for (const QByteArray& line : required.split('\n'))
        if (!line.isEmpty() && !seen.count(line + '\n')) ++j.lost;
    return j;
}

} // namespace

TEST(SentPart, EveryStateAPowerCutLeavesRecoversEveryClaimOnce)
{
    const Scenario scenarios[] = {
        {"claims added during the session and after the record", 6000, 9000, 700, false},
        {"a file of the sent claims alone", 9000, 0, 0, false},
        {"delete mode, claims added", 6000, 5000, 700, true},
        {"delete mode, the sent claims alone", 5000, 0, 0, true},
    };
    // The distinct states each kind of power cut leaves (a state may come
    // of several kinds; it is recovered once).
    std::map<std::string, std::set<QByteArray>> statesByKind;
    int judged = 0;
    int recoveries = 0, failures = 0, beforeTheRecord = 0;
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.what);
        Office office;
        QDir().mkpath(office.folder + "/Backup");
        QDir().mkpath(QFileInfo(office.keptInode).path());
        QFile(office.claimFile).open(QIODevice::WriteOnly);
        ASSERT_EQ(::link(QFile::encodeName(office.claimFile).constData(), QFile::encodeName(office.keptInode).constData()), 0);
        const QByteArray sent = claims("S", sc.sentBytes), rest = claims("R", sc.restBytes),
                         late = claims("L", sc.lateBytes);
        // What the practice software appends after the power cut, before
        // the next start: nothing, a claim, more than the batch was.
        const QByteArray afterwards[] = {{}, claim("N", 1), claims("M", sc.sentBytes + 2 * kPage)};

        // The run, noted: the practice writes the batch and more during the
        // session, the host confirms, the batch is recorded, the practice
        // adds a little more, the clearing runs.
        g_root = office.folder + '/';
        g_ops.clear();
        g_noting = true;
        g_practice = true;
        appendAsThePracticeDoes(office.claimFile, sent);
        appendAsThePracticeDoes(office.claimFile, rest);
        g_practice = false;
        ASSERT_FALSE(recordBatch(office.recordPath, office.claimFile, sc.deleteMode, 0,
                                 {sent.size(), QCryptographicHash::hash(sent, QCryptographicHash::Sha256)}));
        const size_t recorded = g_ops.size();
        g_practice = true;
        if (!late.isEmpty()) appendAsThePracticeDoes(office.claimFile, late);
        g_practice = false;
        const Clearing cleared = finishClearing(office.recordPath);
        g_noting = false;
        ASSERT_TRUE(cleared.outcome == Clearing::Outcome::Cleared || cleared.outcome == Clearing::Outcome::Deleted)
            << qPrintable(cleared.why);

        // The late claims are on the disk once the clearing's first sync of
        // the claim file after them is.
        size_t lateSettled = g_ops.size();
        for (size_t i = recorded; i < g_ops.size(); ++i)
            if (g_ops[i].kind == Op::Sync && g_ops[i].path == office.claimFile && !g_ops[i].practice) {
                lateSettled = i;
                break;
            }

        if (std::getenv("CRASH_OPS"))
            for (size_t i = 0; i < g_ops.size(); ++i)
                std::cout << i + 1 << ": " << int(g_ops[i].kind) << ' ' << qPrintable(g_ops[i].path) << ' ' << g_ops[i].at
                          << ' ' << g_ops[i].bytes.size() << (g_ops[i].practice ? " practice" : "") << std::endl;
        Disk disk;
        disk.names[office.claimFile] = disk.durableNames[office.claimFile] = disk.nextId++;
        disk.files[0] = {};
        std::set<QByteArray> tried;
        for (size_t point = 0; point <= g_ops.size(); ++point) {
            if (point > 0) disk.take(g_ops[point - 1]);
            for (const Crash& crash : crashStates(disk)) {
                QCryptographicHash key(QCryptographicHash::Sha256);
                for (const auto& [name, bytes] : crash.files) key.addData((name + '\0').toUtf8() + bytes + '\0');
                const QByteArray state = sc.what + key.result() + QByteArray::number(point > lateSettled);
                const bool beforeRecord = !crash.files.count(office.recordPath) && point < recorded;
                if (!beforeRecord) statesByKind[crash.kind].insert(state);
                if (!tried.insert(state).second) continue;
                if (beforeRecord) {
                    ++beforeTheRecord;  // the batch's fate is not on the disk yet
                    continue;
                }
                ++judged;
                for (const QByteArray& after : afterwards) {
                    rebuild(office, crash.files);
                    if (!after.isEmpty()) appendAsThePracticeDoes(office.claimFile, after);
                    const Clearing recovered = finishClearing(office.recordPath);
                    const QByteArray next = writeBackPending(office.claimFile, office.recordPath)
                                                ? QByteArray("BLOCKED\r\n")
                                                : readFrom(office.claimFile, unsentOffset(office.claimFile, office.recordPath));
                    const QByteArray required = rest + (point > lateSettled ? late : QByteArray()) + after;
                    const Judgement j = judge(next, sent, required, point > lateSettled ? QByteArray() : late);
                    ++recoveries;
                    if (j.fine()) continue;
                    ++failures;
                    ADD_FAILURE() << "power cut after step " << point << " of " << g_ops.size() << " (" << crash.kind
                                  << ", " << after.size() << " bytes appended first): lost " << j.lost
                                  << ", twice " << j.twice << ", torn " << j.torn << "; recovery: "
                                  << qPrintable(recovered.why);
                    if (failures > 20) return;
                }
            }
        }
    }
    std::cout << "[ power cut ] " << judged << " distinct states, " << recoveries << " recoveries, " << failures
              << " with a claim lost, twice or torn; " << beforeTheRecord
              << " states before the record was on the disk (not judged here)" << std::endl;
    for (const auto& [kind, states] : statesByKind)
        std::cout << "[ power cut ]   " << kind << ": " << states.size() << " states" << std::endl;
}
