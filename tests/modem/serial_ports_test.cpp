// Which serial ports the modem setup lists and what it says of the others,
// over a stand-in of the kernel's terminal list and device folder.
#include "support/temp_folder.h"
#include "zeltwin/line/telephony_control.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>

using testing_support::TempFolder;
using zeltwin::scanSerialPorts;
using zeltwin::SerialPortPlaces;

namespace {

class SerialPorts : public ::testing::Test {
protected:
    // A terminal the kernel lists; with a driver it stands for a port.
    void terminal(const QString& name, bool withDriver, const char* uartType = nullptr)
    {
        QDir().mkpath(folder.file("class/" + name));
        if (withDriver) QDir().mkpath(folder.file("class/" + name + "/device/driver"));
        if (uartType) folder.write("class/" + name + "/type", uartType);
        folder.write("dev/" + name, "");
    }
    // A lasting name under /dev/serial/by-id for the device `name`.
    void lastingName(const QString& link, const QString& name)
    {
        QDir().mkpath(folder.file("dev/serial/by-id"));
        ASSERT_TRUE(QFile::link("../../" + name, folder.file("dev/serial/by-id/" + link)));
    }
    SerialPortPlaces places(QMap<QString, int> errors)
    {
        return {folder.file("class"), folder.file("dev"), folder.file("dev/serial/by-id"),
                [errors](const QString& device) { return errors.value(device.section('/', -1), 0); }};
    }
    TempFolder folder;
};

TEST_F(SerialPorts, ListsWhatTheUserMayOpenAndSaysWhyTheOthersAreMissing)
{
    terminal("tty1", false);             // a console: no port
    terminal("ttyS0", true, "4\n");      // a real UART
    terminal("ttyS1", true, "0\n");      // the kernel knows no hardware behind it
    terminal("ttyUSB0", true);           // outside the user's rights
    terminal("ttyACM0", true);
    terminal("ttyACM1", true);           // gone from the device folder
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder.file("dev/ttyUSB0")).constData(), &info), 0);
    const QString group = QString::fromLocal8Bit(getgrgid(info.st_gid)->gr_name);

    const auto scan = scanSerialPorts(places({{"ttyUSB0", EACCES}, {"ttyACM1", ENOENT}}));
    EXPECT_EQ(scan.usable, (QStringList{folder.file("dev/ttyACM0"), folder.file("dev/ttyS0")}));
    EXPECT_EQ(scan.missing,
              (QStringList{folder.file("dev/ttyACM1") + ": the device file is missing",
                           folder.file("dev/ttyUSB0") + ": this user is not allowed to open it (add the user to "
                                                         "the group \"" + group + "\", then log in again)"}));
}

TEST_F(SerialPorts, LastingNamesFollowThePortsTheyNameAndOnlyThoseTheUserMayOpen)
{
    terminal("ttyACM0", true);
    terminal("ttyUSB0", true);
    terminal("ttyS2", true); // the kernel does not say its type: listed, not probed
    lastingName("usb-Acme_Modem_56K-if00", "ttyACM0");
    lastingName("usb-Other_Adapter-if00-port0", "ttyUSB0");
    lastingName("usb-Unplugged-if00", "ttyUSB9");
    folder.write("dev/serial/by-id/README", "not a link");

    const auto scan = scanSerialPorts(places({{"ttyUSB0", EACCES}}));
    EXPECT_EQ(scan.usable, (QStringList{folder.file("dev/ttyACM0"), folder.file("dev/ttyS2"),
                                        folder.file("dev/serial/by-id/usb-Acme_Modem_56K-if00")}));
    ASSERT_EQ(scan.missing.size(), 1);
    EXPECT_TRUE(scan.missing[0].startsWith(folder.file("dev/ttyUSB0") + ": "));
}

TEST_F(SerialPorts, NoTerminalListMeansNoPorts)
{
    const auto scan = scanSerialPorts(places({}));
    EXPECT_TRUE(scan.usable.isEmpty());
    EXPECT_TRUE(scan.missing.isEmpty());
}

} // namespace
