/*
 * Makes a folder read-only for the life of one object and makes that hold for root too. Root's
 * permission overrides are cleared from the effective set, and the destructor restores them and
 * the folder's mode. A failure while constructing throws.
 */
#include "read_only_folder.h"

#include <QFile>

#include <linux/capability.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Both capabilities are below 32, so they live in the first of the two capability words.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Sets or clears the overrides in this thread's effective set.
bool setOverrides(bool on)
{
    // Version 3 uses two data words, and pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Turning them on only restores capabilities that are still in the permitted set.
    if (on)
        data[0].effective |= data[0].permitted & kOverrides;
    else
        data[0].effective &= ~kOverrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(QString folder) : folder_(std::move(folder))
{
    if (::chmod(QFile::encodeName(folder_).constData(), 0555) != 0)
        throw std::runtime_error("cannot make the folder read-only");
    // Only root needs this, since without the overrides a mode of 0555 already denies writing.
    if (::geteuid() == 0) {
        if (!setOverrides(false)) throw std::runtime_error("cannot drop the permission overrides");
        dropped_ = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Overrides come back before the mode is reset to 0755.
    if (dropped_) setOverrides(true);
    ::chmod(QFile::encodeName(folder_).constData(), 0755);
}

} // namespace testing_support
