#pragma once
// The user's private folder for the locks and sockets of running programs.
// A name in the shared temporary folder could be taken first by another
// account, which would then hold the lock or answer on the socket.

#include <QString>

namespace platform {

struct RuntimeFolder {
    // Empty when no safe folder was found.
    QString path;
    // Why there is none, naming the folder.
    QString problem;
};

// $XDG_RUNTIME_DIR when it is a folder of this user that no other account
// may enter, else the folder "zelt-runtime-<uid>" in the temporary folder,
// created private to the user and checked the same way.
RuntimeFolder userRuntimeFolder();

// Why `path` is no private folder of this user (it is missing, a symbolic
// link, not a folder, another account's, or open to others); empty when
// it is one.
QString privateFolderProblem(const QString& path);

} // namespace platform
