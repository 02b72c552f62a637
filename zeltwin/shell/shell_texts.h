#pragma once
#include <QString>

// The program's title, shown on its message boxes.
inline constexpr const char* kProgramTitle = "ZeltWin";
// The status bar's text once a session has ended.
inline constexpr const char* kSessionComplete = "Session Complete";

// The status that tells of an upload whose transfer ended well but whose
// confirmation by the host never came.
inline QString unconfirmedUploadStatus(const QString& hostName)
{
    return QStringLiteral("File sent to ") + hostName
           + QStringLiteral(" but not confirmed: check the clearinghouse's report or web site before sending again");
}
