// qddata reaches the server its data source names, with whichever driver:
// nothing in what it hands the driver overrides the data source.

#include "qddata/practice_database.h"
#include "support/temp_folder.h"
#include "support/test_outcome.h"

#include <QProcess>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

bool driverInstalled(const QString& name)
{
    QProcess odbcinst;
    odbcinst.start(QStringLiteral("odbcinst"), {"-q", "-d", "-n", name});
    return odbcinst.waitForFinished(10000) && odbcinst.exitCode() == 0
           && odbcinst.readAllStandardOutput().contains(name.toUtf8());
}

// A TCP listener on a free port of 127.0.0.1 that notes a connection and
// closes it at once, as a server that turns the caller away.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 30000) <= 0) return;
            const int caller = ::accept(fd_, nullptr, nullptr);
            if (caller < 0) return;
            seen_ = true;
            ::close(caller);
        });
    }
    ~Listener()
    {
        if (thread_.joinable()) {
            ::shutdown(fd_, SHUT_RDWR);
            thread_.join();
        }
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    bool seen() const { return seen_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> seen_{false};
    std::thread thread_;
};

TEST(DataSource, AFreeTdsDataSourceReachesTheServerItNames)
{
    if (!driverInstalled(QStringLiteral("FreeTDS"))) SKIP_UNLESS_REQUIRED("tdsodbc is not installed (driver FreeTDS)");
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    testing_support::TempFolder folder;
    const QString ini = folder.write(
        "odbc.ini",
        QStringLiteral("[MyData]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=%1\nDatabase=Practice\nTDS_Version=7.4\n")
            .arg(listener.port())
            .toUtf8());
    qputenv("ODBCINI", ini.toLocal8Bit());
    qddata::PracticeDatabase db;
    // The listener is no server: the connection fails, after reaching it.
    EXPECT_THROW(db.open(), qddata::DatabaseError);
    EXPECT_TRUE(listener.seen()) << "the connection never reached the server the data source names";
}

} // namespace
