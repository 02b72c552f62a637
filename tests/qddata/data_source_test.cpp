// qddata reaches the server its data source names, with whichever driver:
// nothing in what it hands the driver overrides the data source.

#include "qddata/data_source_login.h"
#include "qddata/practice_database.h"
#include "support/temp_folder.h"
#include "support/test_outcome.h"

#include <QProcess>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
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

// A TCP listener on a free port of 127.0.0.1 that notes a connection, keeps
// what the caller's first packet says, and closes it, as a server that turns
// the caller away.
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
            pollfd sent{caller, POLLIN, 0};
            char buffer[4096];
            if (::poll(&sent, 1, 5000) > 0) {
                const ssize_t got = ::read(caller, buffer, sizeof buffer);
                if (got > 0) firstPacket_.assign(buffer, static_cast<size_t>(got));
            }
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
    // What the caller sent first, once the listener has let it go.
    std::string firstPacket()
    {
        if (thread_.joinable()) thread_.join();
        return firstPacket_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> seen_{false};
    std::string firstPacket_;
    std::thread thread_;
};

// Two FreeTDS data sources, each naming a listener of its own, in one file:
// the driver manager reads its data source file once per process.
class FreeTdsDataSources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        modern = new Listener;
        older = new Listener;
        folder = new testing_support::TempFolder;
        const QString ini = folder->write(
            "odbc.ini",
            QStringLiteral("[MyData]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=%1\nDatabase=Practice\nTDS_Version=7.4\n\n"
                           "[WithLogin]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=%2\nDatabase=Practice\n"
                           "TDS_Version=5.0\nUID=frontdesk\nPWD=s3cret\n")
                .arg(modern->port())
                .arg(older->port())
                .toUtf8());
        qputenv("ODBCINI", ini.toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        delete modern;
        delete older;
        delete folder;
    }
    void SetUp() override
    {
        if (!driverInstalled(QStringLiteral("FreeTDS"))) SKIP_UNLESS_REQUIRED("tdsodbc is not installed (driver FreeTDS)");
        ASSERT_NE(modern->port(), 0);
        ASSERT_NE(older->port(), 0);
    }
    static inline Listener* modern = nullptr;
    static inline Listener* older = nullptr;
    static inline testing_support::TempFolder* folder = nullptr;
};

TEST_F(FreeTdsDataSources, TheConnectionReachesTheServerTheDataSourceNames)
{
    qddata::PracticeDatabase db;
    // The listener is no server: the connection fails, after reaching it.
    EXPECT_THROW(db.open(), qddata::DatabaseError);
    EXPECT_TRUE(modern->seen()) << "the connection never reached the server the data source names";
}

// FreeTDS's driver reads no login from the data source: qddata hands the
// data source's user and password on. The older protocol's login packet,
// the first a caller sends, carries both as they are.
TEST_F(FreeTdsDataSources, TheDataSourcesLoginReachesTheServer)
{
    {
        qddata::PracticeDatabase db;
        EXPECT_THROW(db.open(QStringLiteral("WithLogin")), qddata::DatabaseError);
    }
    ASSERT_TRUE(older->seen());
    const std::string login = older->firstPacket();
    EXPECT_NE(login.find("frontdesk"), std::string::npos) << "the data source's user was not handed on";
    EXPECT_NE(login.find("s3cret"), std::string::npos) << "the data source's password was not handed on";
}

TEST(DataSource, ConnectionValuesAreBracedOnlyWhereTheyWouldBendTheString)
{
    const struct {
        const char* value;
        const char* carried;
    } cases[] = {
        {"frontdesk", "frontdesk"},
        {"", ""},
        {"pa;ss", "{pa;ss}"},
        {"a}b", "{a}}b}"},
        {"{x", "{{x}"},
        {" lead", "{ lead}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qddata::connectionValue(QString::fromLatin1(c.value)), QString::fromLatin1(c.carried)) << c.value;
}

} // namespace
