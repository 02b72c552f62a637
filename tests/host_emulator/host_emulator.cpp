// The far end of the modem line for tests: a Hayes modem that answers AT
// commands and, once a call is "connected", the clearinghouse host's menu
// dialogue with real sz/rz/kermit transfers on its side of the line.
//
// It behaves like a stock host that nobody tuned for the terminal: its next
// text follows as soon as its transfer program exits, it says nothing again
// that its transfer program lost, and it waits for nobody. Protocol frames
// that reach its dialogue after a transfer are skipped and logged as
// "RESIDUE" with their kinds, so a test can see who went on talking. A
// "+++" that misses the guard time before or after it is text, not the
// escape; the modem logs "NO ESCAPE" with the gap it measured.
//
// It runs on the master side of a pty pair (an inherited descriptor given
// with --fd) or on any serial device (--device). Nothing of the product is
// linked in: this program only knows the line.
//
//   host_emulator --fd N | --device PATH
//       --logon ID --password PW        what the host accepts
//       [--dial connect,busy,...]       result per dial, the last repeats
//                                       (connect busy nodialtone noanswer
//                                        nocarrier error)
//       [--speed 33600] [--ring-ms 300] [--guard-ms 1000]
//       [--command-error]               answer ERROR to every AT command
//       [--upload-dir DIR] [--report FILE]...
//       [--fail-upload report|abort]    say "Upload Failed", or kill the
//                                       receiver once data flows
//       [--refusal TEXT]                its words for a refused upload
//                                       ("Upload Failed")
//       [--confirm-anyway]              say "Upload Successful" whatever its
//                                       receiver did (a host that errs)
//       [--no-reports TEXT]             with no reports waiting, say TEXT and
//                                       wait for ENTER without asking for it
//       [--delay STEP=SECONDS]...       hold a prompt back
//       [--sender-delay SECONDS]        start sending the reports this long
//                                       after the download prompt (0)
//       [--hold STEP=FILE]...           hold a prompt back until FILE exists
//                                       (a test's clock decides when)
//       [--drop-at STEP] [--drop-after STEP]
//       [--drop-mode nocarrier|close]      the carrier goes before / right
//                                       after the step's prompt
//       [--garble STEP]                 the step's prompt arrives with three
//       [--garble-bytes N]              (or N) bytes changed by line noise
//       [--drop-stored BYTES]           the carrier goes during an upload
//                                       once the host has stored that many
//                                       bytes of it
//       [--line-rate BYTES]             a transfer's bytes pass at most this
//                                       many a second each way, as a modem
//                                       call at that speed carries them
//       [--answer-timeout SECONDS] [--idle-timeout SECONDS]
//       [--transfer-timeout SECONDS] [--calls N] [--log FILE]
//
// Steps (for --delay, --hold, --drop-at, --drop-after and --garble): logon password production submitter
// menu protocol upload upload-result continue download download-result;
// for --drop-at also upload-data and download-data (the carrier drops once
// the transfer's data flows).
//
// A terminal that closes its end of a pty is taken as DTR dropped: the call
// ends and the modem waits for the line to open again.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int fd = -1;
    std::string device;
    std::string logon;
    std::string password;
    std::vector<std::string> dialResults{"connect"};
    std::string speed = "33600";
    int ringMs = 300;
    int guardMs = 1000;
    bool commandError = false;
    std::string uploadDir = ".";
    std::vector<std::string> reports;
    std::string failUpload;
    std::string refusal = "Upload Failed";
    bool confirmAnyway = false;
    std::optional<std::string> noReports;
    std::map<std::string, double> delays;
    int senderDelayMs = 0;
    std::map<std::string, std::string> holds;
    std::string dropAt;
    std::string dropAfter;
    std::string dropMode = "nocarrier";
    std::string garble;
    int garbleBytes = 3;
    long long dropStoredBytes = 0;
    int lineBytesPerSecond = 0; // 0: as fast as the pty takes them
    int answerTimeoutMs = 60000;
    int idleTimeoutMs = 120000;
    int transferTimeoutMs = 120000;
    int calls = 0;
    std::string logPath;
};

FILE* logFile = nullptr;

void logLine(const std::string& text)
{
    if (!logFile) return;
    static const auto start = Clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::fprintf(logFile, "%6lld.%03lld %s\n", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000),
                 text.c_str());
    std::fflush(logFile);
}

std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c > 126) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) out.push_back(text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

int toInt(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 100000000)
        throw std::runtime_error(std::string("bad number for ") + what + ": " + text);
    return static_cast<int>(value);
}

int secondsToMs(const std::string& text, const char* what)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || value < 0 || value > 100000)
        throw std::runtime_error(std::string("bad seconds for ") + what + ": " + text);
    return static_cast<int>(value * 1000.0);
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--fd") o.fd = toInt(value(), "--fd");
        else if (arg == "--device") o.device = value();
        else if (arg == "--logon") o.logon = value();
        else if (arg == "--password") o.password = value();
        else if (arg == "--dial") o.dialResults = splitList(value());
        else if (arg == "--speed") o.speed = value();
        else if (arg == "--ring-ms") o.ringMs = toInt(value(), "--ring-ms");
        else if (arg == "--guard-ms") o.guardMs = toInt(value(), "--guard-ms");
        else if (arg == "--command-error") o.commandError = true;
        else if (arg == "--upload-dir") o.uploadDir = value();
        else if (arg == "--report") o.reports.push_back(value());
        else if (arg == "--fail-upload") o.failUpload = value();
        else if (arg == "--refusal") o.refusal = value();
        else if (arg == "--confirm-anyway") o.confirmAnyway = true;
        else if (arg == "--no-reports") o.noReports = value();
        else if (arg == "--delay") {
            const std::string spec = value();
            const size_t eq = spec.find('=');
            if (eq == std::string::npos) throw std::runtime_error("--delay wants STEP=SECONDS");
            o.delays[spec.substr(0, eq)] = secondsToMs(spec.substr(eq + 1), "--delay") / 1000.0;
        } else if (arg == "--sender-delay") o.senderDelayMs = secondsToMs(value(), arg.c_str());
        else if (arg == "--hold") {
            const std::string spec = value();
            const size_t eq = spec.find('=');
            if (eq == std::string::npos || eq + 1 == spec.size()) throw std::runtime_error("--hold wants STEP=FILE");
            o.holds[spec.substr(0, eq)] = spec.substr(eq + 1);
        } else if (arg == "--drop-at") o.dropAt = value();
        else if (arg == "--drop-after") o.dropAfter = value();
        else if (arg == "--garble") o.garble = value();
        else if (arg == "--garble-bytes") o.garbleBytes = toInt(value(), "--garble-bytes");
        else if (arg == "--drop-stored") o.dropStoredBytes = toInt(value(), "--drop-stored");
        else if (arg == "--drop-mode") o.dropMode = value();
        else if (arg == "--line-rate") o.lineBytesPerSecond = toInt(value(), "--line-rate");
        else if (arg == "--answer-timeout") o.answerTimeoutMs = secondsToMs(value(), arg.c_str());
        else if (arg == "--idle-timeout") o.idleTimeoutMs = secondsToMs(value(), arg.c_str());
        else if (arg == "--transfer-timeout") o.transferTimeoutMs = secondsToMs(value(), arg.c_str());
        else if (arg == "--calls") o.calls = toInt(value(), "--calls");
        else if (arg == "--log") o.logPath = value();
        else throw std::runtime_error("unknown option " + arg);
    }
    if ((o.fd < 0) == o.device.empty()) throw std::runtime_error("give exactly one of --fd and --device");
    if (o.dialResults.empty()) throw std::runtime_error("--dial needs at least one result");
    if (!o.failUpload.empty() && o.failUpload != "report" && o.failUpload != "abort")
        throw std::runtime_error("--fail-upload wants report or abort");
    if (o.dropMode != "nocarrier" && o.dropMode != "close")
        throw std::runtime_error("--drop-mode wants nocarrier or close");
    return o;
}

// ---------------------------------------------------------------------------
// The line

enum class ReadResult { Byte, Timeout, Hangup };

class Line {
public:
    explicit Line(int fd) : fd_(fd) {}

    int fd() const { return fd_; }

    void setRaw()
    {
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return;
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &t);
        tcflow(fd_, TCOON);
    }

    ReadResult readByte(int timeoutMs, unsigned char& c)
    {
        pollfd p{fd_, POLLIN, 0};
        const int n = poll(&p, 1, timeoutMs);
        if (n == 0) return ReadResult::Timeout;
        if (n < 0) return errno == EINTR ? ReadResult::Timeout : ReadResult::Hangup;
        if (!(p.revents & POLLIN)) return ReadResult::Hangup;
        const ssize_t got = ::read(fd_, &c, 1);
        if (got == 1) return ReadResult::Byte;
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return ReadResult::Timeout;
        return ReadResult::Hangup;
    }

    void write(const std::string& text)
    {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            else if (n < 0 && (errno == EAGAIN || errno == EINTR)) waitWritable();
            else return; // the far end is gone; the read side will notice
        }
        logLine("> " + printable(text));
    }

    // A modem passes on what it already received before it reports the
    // carrier gone. On a pty, bytes the terminal has not read yet vanish
    // when the master closes, so wait (briefly) until it has read them.
    void letTerminalTakeOutput()
    {
        tcdrain(fd_);
#ifdef TIOCGPTPEER
        const int peer = ioctl(fd_, TIOCGPTPEER, O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (peer < 0) return; // not a pty master
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        // Written bytes reach the terminal's input queue a moment later:
        // until then the queue looks empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int unread = 0;
        while (ioctl(peer, FIONREAD, &unread) == 0 && unread > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::close(peer);
#endif
    }

private:
    void waitWritable()
    {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 100);
    }

    int fd_;
};

// ---------------------------------------------------------------------------
// Transfer programs run on the host's side of the line
//
// Each program gets a pty of its own, relayed to the line. Both ends of a
// pty pair share one set of line modes, so a program run straight on the
// master would fight the terminal's own sz/rz/kermit over them; through the
// relay the host's programs only touch their own pty, as over a real modem.

struct ChildResult {
    bool ok = false;
    std::string how;
    bool dropped = false; // the carrier went while the data flowed
};

// What a transfer's program does when its data flows.
enum class OnData { Continue, Abort, DropCarrier, DropWhenStored };

// The bytes of the regular files in `dir`.
long long storedBytes(const std::string& dir)
{
    long long total = 0;
    DIR* folder = opendir(dir.c_str());
    if (!folder) return 0;
    while (const dirent* entry = readdir(folder)) {
        struct stat info {};
        const std::string path = dir + "/" + entry->d_name;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) total += info.st_size;
    }
    closedir(folder);
    return total;
}

class TransferRunner {
public:
    TransferRunner(Line& line, const Options& options) : line_(line), options_(options) {}

    // rz or kermit -r into the upload folder.
    ChildResult receive(char protocol, OnData onData)
    {
        if (protocol == 'Z') return run({"rz", "-b", "-y", "-u", "-q", "-t", "100"}, options_.uploadDir, onData);
        return run(kermitArgs({"-w", "-r"}), options_.uploadDir, onData);
    }

    // sz or kermit -s of the waiting reports.
    ChildResult send(char protocol, const std::vector<std::string>& files, OnData onData)
    {
        std::vector<std::string> args = protocol == 'Z' ? std::vector<std::string>{"sz", "-b", "-q", "-t", "100"}
                                                        : kermitArgs({"-s"});
        args.insert(args.end(), files.begin(), files.end());
        return run(args, ".", onData);
    }

private:
    static std::vector<std::string> kermitArgs(std::vector<std::string> action)
    {
        // Without -l C-Kermit talks on its controlling terminal; the device
        // name is filled in once the relay pty exists.
        std::vector<std::string> args{"kermit", "-Y", "-q", "-B", "-l", "", "-b", "38400", "-i"};
        args.insert(args.end(), action.begin(), action.end());
        return args;
    }

    ChildResult run(std::vector<std::string> args, const std::string& dir, OnData onData)
    {
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {false, "openpty failed"};
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        const bool onStdio = args[0] != "kermit";
        if (!onStdio) args[5] = ttyname(slave);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        logLine("run " + shown);
        const pid_t pid = fork();
        if (pid < 0) {
            ::close(master);
            ::close(slave);
            return {false, "fork failed"};
        }
        if (pid == 0) {
            ::close(master);
            ::close(line_.fd());
            execChild(args, dir, onStdio ? slave : -1);
        }
        const ChildResult result = relayUntilExit(pid, master, onData);
        ::close(slave);
        ::close(master);
        return result;
    }

    [[noreturn]] static void execChild(const std::vector<std::string>& args, const std::string& dir, int stdioFd)
    {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(stdioFd >= 0 ? stdioFd : devnull, 0);
        dup2(stdioFd >= 0 ? stdioFd : devnull, 1);
        dup2(devnull, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    // Copies what is waiting on `from` (up to `limit` bytes) to `to`; false
    // when `from` is gone.
    static bool copyOnce(int from, int to, size_t* copied = nullptr, size_t limit = 4096)
    {
        char buf[4096];
        const ssize_t n = ::read(from, buf, std::min(sizeof buf, limit));
        if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EINTR);
        if (copied) *copied += static_cast<size_t>(n);
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
            if (w > 0) done += w;
            else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{to, POLLOUT, 0};
                poll(&p, 1, 100);
            } else return false;
        }
        return true;
    }

    // How many bytes may pass one way now at the line's rate; an idle line
    // saves up no more than a short burst.
    class RateLimit {
    public:
        explicit RateLimit(int bytesPerSecond) : rate_(bytesPerSecond), start_(Clock::now()) {}
        size_t allowance()
        {
            if (rate_ <= 0) return 4096;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
            const long long earned = ms * rate_ / 1000;
            moved_ = std::max(moved_, earned - kBurst);
            return static_cast<size_t>(earned - moved_);
        }
        void used(size_t bytes) { moved_ += static_cast<long long>(bytes); }

    private:
        static constexpr long long kBurst = 64;
        int rate_;
        Clock::time_point start_;
        long long moved_ = 0;
    };

    ChildResult relayUntilExit(pid_t pid, int inner, OnData onData)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(options_.transferTimeoutMs);
        // Data flows once more came in than a transfer's opening frames.
        constexpr size_t kFlowingBytes = 1024;
        size_t fromLine = 0;
        size_t toLine = 0;
        RateLimit inward(options_.lineBytesPerSecond);
        RateLimit outward(options_.lineBytesPerSecond);
        bool aborted = false;
        bool lineGone = false;
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                flushInner(inner);
                if (aborted) return {false, "aborted"};
                if (WIFEXITED(status)) return {WEXITSTATUS(status) == 0, "exit " + std::to_string(WEXITSTATUS(status))};
                return {false, "signal " + std::to_string(WTERMSIG(status))};
            }
            const bool tooLong = Clock::now() > deadline;
            const bool flowing = fromLine + toLine >= kFlowingBytes;
            const bool abortNow = onData == OnData::Abort && !aborted && flowing;
            const bool stored = onData == OnData::DropWhenStored
                                && storedBytes(options_.uploadDir) >= options_.dropStoredBytes;
            if ((onData == OnData::DropCarrier && flowing) || stored) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return {false, "dropped", true};
            }
            if (tooLong || lineGone || abortNow) {
                kill(pid, SIGKILL);
                if (abortNow) {
                    // Cut the receiver off and cancel the sender the way a
                    // ZModem receiver does.
                    line_.write(std::string(10, '\x18') + std::string(10, '\b'));
                    aborted = true;
                }
                if (tooLong) logLine("transfer timed out");
                continue;
            }
            // A way with no allowance left is not asked: its bytes wait in
            // the pty, holding the sender back.
            const size_t inAllowed = inward.allowance();
            const size_t outAllowed = outward.allowance();
            pollfd p[2] = {{inAllowed > 0 ? line_.fd() : -1, POLLIN, 0}, {outAllowed > 0 ? inner : -1, POLLIN, 0}};
            poll(p, 2, 20);
            const size_t before = fromLine;
            if (p[0].revents & POLLIN) lineGone = !copyOnce(line_.fd(), inner, &fromLine, inAllowed);
            else if (p[0].revents & (POLLHUP | POLLERR)) lineGone = true;
            inward.used(fromLine - before);
            const size_t sent = toLine;
            if (p[1].revents & POLLIN) copyOnce(inner, line_.fd(), &toLine, outAllowed);
            outward.used(toLine - sent);
        }
    }

    // What the program wrote just before it ended still goes out.
    void flushInner(int inner)
    {
        for (;;) {
            pollfd p{inner, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
            if (!copyOnce(inner, line_.fd())) return;
        }
    }

    Line& line_;
    const Options& options_;
};

// ---------------------------------------------------------------------------
// The host's menu dialogue

// Why a call left the online state.
enum class CallEnd { LoggedOff, Dropped, Closed, Escaped, LineClosed };

struct Escape {};
struct LineGone {};

class HostSession {
public:
    HostSession(Line& line, const Options& options, std::vector<std::string>& reports)
        : line_(line), options_(options), reports_(reports), transfers_(line, options)
    {
    }

    CallEnd run()
    {
        try {
            return dialogue();
        } catch (const Escape&) {
            return CallEnd::Escaped;
        } catch (const LineGone&) {
            return CallEnd::LineClosed;
        } catch (const CallEnd& end) {
            return end;
        }
    }

private:
    CallEnd dialogue()
    {
        line_.write("\r\nClaims clearinghouse - electronic data service\r\n\r\n");
        prompt("logon", "Logon ID: ");
        const std::string id = answer();
        prompt("password", "What is your password? ");
        const std::string password = answer();
        if (upper(id) != upper(options_.logon) || password != options_.password) {
            logLine("LOGON REFUSED " + id);
            line_.write("\r\nInvalid logon ID or password.\r\n");
            return hangUp();
        }
        logLine("LOGON OK " + id);
        prompt("production", "Production or Test (P/T)? ");
        logLine("MODE " + answer());
        for (;;) {
            prompt("submitter", "Submitter/Provider or Payer (S/P)? ");
            if (upper(answer()) == "S") break;
        }
        for (;;) {
            prompt("menu", "\r\nDownload or Upload (D/U, G=Goodbye)? ");
            const std::string choice = upper(answer());
            if (choice == "U") upload();
            else if (choice == "D") download();
            else if (choice == "G") {
                logLine("LOGOFF");
                line_.write("\r\nThank you. Goodbye.\r\n");
                return hangUp();
            }
        }
    }

    void upload()
    {
        const char protocol = chooseProtocol();
        prompt("upload", "\r\nPlease begin your upload now...\r\n");
        const bool abort = options_.failUpload == "abort";
        const OnData onData = abort                           ? OnData::Abort
                              : options_.dropStoredBytes > 0 ? OnData::DropWhenStored
                                                              : dataStep("upload-data");
        const ChildResult result = transfers_.receive(protocol, onData);
        if (result.dropped) {
            logLine(onData == OnData::DropWhenStored ? "DROP with the upload stored" : "DROP at " + options_.dropAt);
            throw dropCarrier();
        }
        logLine(std::string("UPLOAD ") + (result.ok ? "OK" : "FAILED") + " " + result.how);
        const bool success = options_.confirmAnyway || (result.ok && options_.failUpload.empty());
        prompt("upload-result", "\r\n" + (success ? std::string("Upload Successful") : options_.refusal) + "\r\n");
        pressEnter();
    }

    void download()
    {
        if (reports_.empty()) {
            logLine("NO REPORTS");
            if (options_.noReports) {
                line_.write("\r\n" + *options_.noReports + "\r\n");
                answer();
                return;
            }
            line_.write("\r\nThere are no reports waiting for you.\r\n");
            pressEnter();
            return;
        }
        const char protocol = chooseProtocol();
        prompt("download", "\r\nStarting your download now...\r\n");
        if (options_.senderDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.senderDelayMs));
        const ChildResult result = transfers_.send(protocol, reports_, dataStep("download-data"));
        if (result.dropped) {
            logLine("DROP at " + options_.dropAt);
            throw dropCarrier();
        }
        logLine(std::string("DOWNLOAD ") + (result.ok ? "OK" : "FAILED") + " " + result.how);
        if (result.ok) reports_.clear();
        prompt("download-result", result.ok ? "\r\nDownload Successful\r\n" : "\r\nDownload Failed\r\n");
        pressEnter();
    }

    // Whether the carrier drops once the data of this transfer flows.
    OnData dataStep(const std::string& step) const
    {
        if (step != options_.dropAt) return OnData::Continue;
        return OnData::DropCarrier;
    }

    char chooseProtocol()
    {
        for (;;) {
            prompt("protocol", "Select a file transfer protocol (K=Kermit, Z=ZModem): ");
            const std::string choice = upper(answer());
            if (choice == "K" || choice == "Z") {
                logLine("PROTOCOL " + choice);
                return choice[0];
            }
        }
    }

    void pressEnter()
    {
        prompt("continue", "Press ENTER to continue");
        answer();
    }

    void prompt(const std::string& step, const std::string& text)
    {
        if (const auto delay = options_.delays.find(step); delay != options_.delays.end()) {
            logLine("delay " + step);
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(delay->second * 1000)));
        }
        if (const auto hold = options_.holds.find(step); hold != options_.holds.end()) holdUntilReleased(step, hold->second);
        if (step == options_.dropAt) {
            logLine("DROP at " + step);
            throw dropCarrier();
        }
        if (step == options_.garble) {
            logLine("GARBLED " + step);
            line_.write(garbled(text, options_.garbleBytes));
        } else {
            line_.write(text);
        }
        if (step == options_.dropAfter) {
            logLine("DROP after " + step);
            throw dropCarrier();
        }
    }

    // Noise on the line: `count` bytes of the text with a bit flipped;
    // every fourth letter first, then the other letters, then the rest.
    static std::string garbled(std::string text, int count)
    {
        std::vector<size_t> spread, letters, rest;
        for (size_t i = 0, seen = 0; i < text.size(); ++i) {
            if (!std::isalpha(static_cast<unsigned char>(text[i]))) rest.push_back(i);
            else (seen++ % 4 == 1 ? spread : letters).push_back(i);
        }
        spread.insert(spread.end(), letters.begin(), letters.end());
        spread.insert(spread.end(), rest.begin(), rest.end());
        for (size_t i = 0; i < spread.size() && i < static_cast<size_t>(count); ++i)
            text[spread[i]] = static_cast<char>(text[spread[i]] ^ 0x08);
        return text;
    }

    // Waits for the release file; the terminal hanging up ends the call.
    void holdUntilReleased(const std::string& step, const std::string& releaseFile)
    {
        logLine("hold " + step);
        const auto deadline = Clock::now() + std::chrono::milliseconds(options_.answerTimeoutMs);
        while (access(releaseFile.c_str(), F_OK) != 0) {
            if (Clock::now() > deadline) {
                logLine("HOLD TIMEOUT " + step);
                throw dropCarrier();
            }
            // Events 0: only a hang-up wakes the poll, input stays queued.
            pollfd p{line_.fd(), 0, 0};
            if (poll(&p, 1, 10) > 0 && (p.revents & (POLLHUP | POLLERR))) throw LineGone{};
        }
        logLine("released " + step);
    }

    CallEnd dropCarrier()
    {
        if (options_.dropMode == "close") {
            line_.letTerminalTakeOutput();
            return CallEnd::Closed;
        }
        line_.write("\r\nNO CARRIER\r\n");
        return CallEnd::Dropped;
    }

    CallEnd hangUp()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        line_.write("\r\nNO CARRIER\r\n");
        return CallEnd::LoggedOff;
    }

    // One answer, up to CR. LF, other control characters and the residue of
    // a transfer (a line holding a ZModem escape or a Kermit packet start)
    // are skipped; residue is logged. Three '+' framed by silence are the
    // modem's escape, not an answer.
    std::string answer()
    {
        std::string text;
        std::string raw; // the line's bytes as they came

        int pluses = 0;
        auto lastByte = Clock::now() - std::chrono::hours(1);
        const auto guard = std::chrono::milliseconds(options_.guardMs);
        const auto deadline = Clock::now() + std::chrono::milliseconds(options_.answerTimeoutMs);
        bool junk = false;
        for (;;) {
            const int wait = pluses == 3 ? std::max(options_.guardMs, 1) : 50;
            unsigned char c = 0;
            const ReadResult r = line_.readByte(wait, c);
            if (r == ReadResult::Hangup) throw LineGone{};
            if (r == ReadResult::Timeout) {
                if (pluses == 3) {
                    logLine("ESCAPE");
                    line_.write("\r\nOK\r\n");
                    throw Escape{};
                }
                if (Clock::now() > deadline) {
                    logLine("ANSWER TIMEOUT");
                    throw dropCarrier();
                }
                continue;
            }
            const auto now = Clock::now();
            if (c == '+' && pluses < 3 && (pluses > 0 || now - lastByte >= guard)) {
                ++pluses;
                lastByte = now;
                continue;
            }
            if (pluses == 3) logLine("NO ESCAPE: a byte " + msSince(lastByte, now) + " after \"+++\"");
            else if (c == '+' && pluses == 0 && (text.empty() || text.back() != '+')) logLine("NO ESCAPE: '+' " + msSince(lastByte, now) + " after the last byte");
            if (pluses > 0) text.append(static_cast<size_t>(pluses), '+');
            pluses = 0;
            lastByte = now;
            if (c == '\r') {
                if (!junk) {
                    logLine("< " + printable(text));
                    return trim(text);
                }
                logLine("RESIDUE" + frameKinds(raw));
                text.clear();
                raw.clear();
                junk = false;
                continue;
            }
            if (c == 0x18 || c == 0x01) junk = true;
            if (raw.size() < 4096) raw += static_cast<char>(c);
            if (c >= 32 && c < 127) text += static_cast<char>(c);
        }
    }

    static std::string msSince(Clock::time_point then, Clock::time_point now)
    {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count()) + " ms";
    }

    // The kinds of protocol frames in `raw`: ZModem hex headers by name,
    // Kermit packets by their type letter.
    static std::string frameKinds(const std::string& raw)
    {
        static const char* const zmodemNames[] = {"ZRQINIT", "ZRINIT", "ZSINIT", "ZACK",  "ZFILE",  "ZSKIP",  "ZNAK",
                                                  "ZABORT",  "ZFIN",   "ZRPOS",  "ZDATA", "ZEOF",   "ZFERR",  "ZCRC",
                                                  "ZCHALLENGE", "ZCOMPL", "ZCAN", "ZFREECNT", "ZCOMMAND", "ZSTDERR"};
        std::string kinds;
        for (size_t i = 0; i + 3 < raw.size(); ++i) {
            if (raw[i] == 0x18 && raw[i + 1] == 'B' && std::isxdigit(static_cast<unsigned char>(raw[i + 2]))
                && std::isxdigit(static_cast<unsigned char>(raw[i + 3]))) {
                const size_t type = std::stoul(raw.substr(i + 2, 2), nullptr, 16);
                kinds += std::string(" ") + (type < std::size(zmodemNames) ? zmodemNames[type] : "ZMODEM?");
            } else if (raw[i] == 0x18 && (kinds.size() < 5 || kinds.compare(kinds.size() - 5, 5, " ZDLE") != 0)) {
                kinds += " ZDLE";
            } else if (raw[i] == 0x01) {
                kinds += std::string(" KERMIT-") + raw[i + 3];
            }
        }
        return kinds.empty() ? " " + printable(raw) : kinds;
    }

    static std::string upper(std::string s)
    {
        for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    static std::string trim(const std::string& s)
    {
        const size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return {};
        return s.substr(a, s.find_last_not_of(' ') - a + 1);
    }

    Line& line_;
    const Options& options_;
    std::vector<std::string>& reports_;
    TransferRunner transfers_;
};

// ---------------------------------------------------------------------------
// The modem's command mode

class Modem {
public:
    Modem(Line& line, const Options& options) : line_(line), options_(options), reports_(options.reports) {}

    int run()
    {
        auto idleSince = Clock::now();
        std::string command;
        for (;;) {
            unsigned char c = 0;
            const ReadResult r = line_.readByte(50, c);
            if (r == ReadResult::Hangup) {
                // Nobody holds the terminal end (DTR down): no call survives it.
                if (callUp_) endCall("line closed");
                command.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (r != ReadResult::Byte) {
                if (Clock::now() - idleSince > std::chrono::milliseconds(options_.idleTimeoutMs)) {
                    logLine("idle, exiting");
                    return 0;
                }
                continue;
            }
            idleSince = Clock::now();
            if (echo_) line_.write(std::string(1, static_cast<char>(c)));
            if (c == '\r') {
                const std::string line = command;
                command.clear();
                if (!line.empty() && !execute(line)) return 0;
                if (options_.calls > 0 && callsDone_ >= options_.calls) {
                    logLine("calls done, exiting");
                    return 0;
                }
            } else if (c == 8 || c == 127) {
                if (!command.empty()) command.pop_back();
            } else if (c >= 32 && c < 127) {
                if (command.size() < 256) command += static_cast<char>(c);
            }
        }
    }

private:
    // Returns false when the program should end.
    bool execute(const std::string& raw)
    {
        logLine("< " + printable(raw));
        std::string cmd;
        for (char c : raw)
            if (c != ' ') cmd += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (cmd.rfind("AT", 0) != 0) return true; // not for the modem
        if (options_.commandError) {
            result("ERROR");
            return true;
        }
        size_t i = 2;
        while (i < cmd.size()) {
            const char letter = cmd[i++];
            auto number = [&]() {
                int n = 0;
                while (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]))) n = n * 10 + (cmd[i++] - '0');
                return n;
            };
            switch (letter) {
            case 'Z': resetSettings(); number(); break;
            case 'E': echo_ = number() != 0; break;
            case 'V': case 'Q': case 'M': case 'L': case 'X': number(); break;
            case '&': if (i < cmd.size()) { if (cmd[i++] == 'F') resetSettings(); number(); } break;
            case 'S': number(); if (i < cmd.size() && cmd[i] == '=') { ++i; number(); } else if (i < cmd.size() && cmd[i] == '?') { ++i; } break;
            case 'H':
                number();
                if (callUp_) endCall("ATH");
                break;
            case 'O':
                number();
                result("NO CARRIER");
                return true;
            case 'D':
                return dial(cmd.substr(i));
            default:
                result("ERROR");
                return true;
            }
        }
        result("OK");
        return true;
    }

    bool dial(const std::string& number)
    {
        if (callUp_) {
            result("ERROR");
            return true;
        }
        const size_t index = std::min(dials_, options_.dialResults.size() - 1);
        const std::string outcome = options_.dialResults[index];
        ++dials_;
        logLine("DIAL " + digitsOf(number) + " -> " + outcome);
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.ringMs));
        if (outcome == "busy") result("BUSY");
        else if (outcome == "nodialtone") result("NO DIALTONE");
        else if (outcome == "noanswer") result("NO ANSWER");
        else if (outcome == "nocarrier") result("NO CARRIER");
        else if (outcome == "error") result("ERROR");
        else return connect();
        ++callsDone_;
        return true;
    }

    bool connect()
    {
        result("CONNECT " + options_.speed);
        callUp_ = true;
        HostSession session(line_, options_, reports_);
        const CallEnd end = session.run();
        switch (end) {
        case CallEnd::Escaped:
            logLine("command mode, call up");
            return true;
        case CallEnd::Closed:
            logLine("CALL END close");
            ::close(line_.fd());
            return false;
        case CallEnd::LineClosed:
            endCall("line closed");
            break;
        case CallEnd::LoggedOff:
        case CallEnd::Dropped:
            endCall("host");
            break;
        }
        return true;
    }

    void endCall(const std::string& why)
    {
        callUp_ = false;
        ++callsDone_;
        logLine("CALL END " + why);
    }

    void resetSettings() { echo_ = true; }

    static std::string digitsOf(const std::string& dialString)
    {
        std::string digits;
        for (char c : dialString)
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' || c == ',') digits += c;
        return digits;
    }

    void result(const std::string& code) { line_.write("\r\n" + code + "\r\n"); }

    Line& line_;
    const Options& options_;
    std::vector<std::string> reports_;
    bool echo_ = true;
    bool callUp_ = false;
    size_t dials_ = 0;
    int callsDone_ = 0;
};

int openLine(const Options& o)
{
    if (o.fd >= 0) return o.fd;
    const int fd = open(o.device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) throw std::runtime_error("cannot open " + o.device + ": " + std::strerror(errno));
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const Options options = parseOptions(argc, argv);
        if (!options.logPath.empty()) logFile = std::fopen(options.logPath.c_str(), "a");
        Line line(openLine(options));
        line.setRaw();
        logLine("ready");
        Modem modem(line, options);
        return modem.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host_emulator: %s\n", e.what());
        return 2;
    }
}
