#pragma once
// What the tests' private database servers share: running their tools,
// starting the server in a process of its own that ends with the test
// program, a free TCP port on the loopback address, a password.

#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

namespace testing_support {

// How long a server may take to start; how many free ports it is tried on
// (another checkout may take the port between our look and the server's
// bind); the user the tests reach it as, with a password.
inline constexpr int kStartSeconds = 60;
inline constexpr int kPortAttempts = 3;
inline constexpr const char* kUser = "zelt";

// Runs a program to its end; false with its output in `why` when it fails.
bool runToEnd(const QString& program, const QStringList& arguments, QString* why, uid_t asUser = uid_t(-1));

// Starts `program` with its output in the file `log`, in a process that
// ends with this one; as the user `asUser` where that is given (a server
// that refuses to run as root). -1 where it cannot start.
pid_t spawn(const QString& program, const QStringList& arguments, const QString& log, uid_t asUser = uid_t(-1));

// Waits until the server started as `pid` answers (`answers`), for
// `seconds` at most. Where it ends or never answers, stops it, sets `pid`
// to -1 and says why in `why`, with the end of its log `log`.
bool awaitAnswer(pid_t& pid, const std::function<bool()>& answers, int seconds, const QString& log, QString* why);

// Whether the process `pid` has ended (it is then reaped).
bool ended(pid_t pid);

// Ends the process `pid` with `signal` and waits for it.
void stop(pid_t pid, int signal);

// A TCP port on 127.0.0.1 that nothing listens on just now; 0 where none.
int freeLoopbackPort();

// A fresh password of letters and digits.
QString newPassword();

// The user a server that refuses root runs as when the tests run as root
// (CI does): "nobody"; -1 when the tests run as another user.
uid_t unprivilegedUser();

// Gives the folder `path` and everything in it to `user`.
bool giveTo(const QString& path, uid_t user);

// The last part of the text file `path`, for a reason.
QString tailOf(const QString& path);

// The first of `programs` found on PATH or in `folders`.
QString findProgram(const QStringList& programs, const QStringList& folders = {});

} // namespace testing_support
