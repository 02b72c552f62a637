#pragma once
// The folders that receives are staged in before each file moves to where
// it lands. Each is named for the process that made it, so that a program
// killed in the middle of a receive leaves a folder that the next start can
// tell from one that another running ZeltWin still uses.

#include <QString>

namespace zeltwin {

// The QTemporaryDir template of a receive folder of this process in
// `tempFolder`.
QString receiveFolderTemplate(const QString& tempFolder);

// Removes, with what they hold, the receive folders in `tempFolder` that
// belong to this user and whose process has ended. Folders of running
// processes, of other users and every other name are left alone. Returns
// how many were removed.
int removeStaleReceiveFolders(const QString& tempFolder);

} // namespace zeltwin
