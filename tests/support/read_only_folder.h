#pragma once
// A folder the user may not write while the files in it stay writable, as
// on a shared practice folder. Root passes folder permissions by its
// CAP_DAC_OVERRIDE, so while the object lives the calling thread also works
// without that capability (capabilities belong to a thread): a read-only
// folder then refuses root as it refuses anyone.

#include <QString>

namespace testing_support {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QString folder_;
    bool dropped_ = false;
};

} // namespace testing_support
