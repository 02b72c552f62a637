#pragma once
// One running copy of a program per program folder. The first copy takes a
// lock and answers on a local socket, both in the user's runtime folder and
// named from the folder's canonical path (so a link to the folder is the
// same folder); a later start, by hand or by another program, asks that copy
// to come to the front instead of opening a second window beside it.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// The name under which the copy of `program` running from `folder` is
// found: a path in the user's runtime folder, empty when the user has none
// (userRuntimeFolder() says why).
QString instanceName(const QString& program, const QString& folder);

// Asks the copy running under `name` to come to the front; true when it
// answered. A copy that has taken its lock may take a moment to listen:
// `patienceMilliseconds` is how long to keep trying to reach it.
bool raiseRunningInstance(const QString& name, int patienceMilliseconds = 0);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one running copy; false when
    // another copy already is (also one started at the same moment), or
    // when the name is empty. The lock of a copy that died is taken over.
    bool claim();

signals:
    // Another start asked this copy to come to the front.
    void raiseRequested();

private:
    void answer();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace platform
