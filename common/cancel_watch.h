#pragma once
// The extractors' watch for the cancel marker cancel.txt in their working
// folder, asked once per claim. The folder is listed (to find the marker
// whatever the case of its name) only when its modification stamp moved, or
// moved so recently that a marker made within the same stamp tick could
// still be missing from the last listing (then at most every 5 ms);
// otherwise a stat of the folder answers.

#include <QByteArray>
#include <QString>
#include <optional>

namespace common {

class CancelWatch {
public:
    explicit CancelWatch(QString folder);

    // The marker's path when it is there (whatever the case of its name).
    std::optional<QString> marker();
    bool cancelled() { return marker().has_value(); }

private:
    std::optional<QString> listFolder() const;

    QString folder_;
    QByteArray encodedFolder_;
    qint64 seenChange_ = -1;
    qint64 listedAt_ = 0;
    std::optional<QString> found_;
};

} // namespace common
