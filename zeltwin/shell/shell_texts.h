#pragma once
// The program's title, shown on its message boxes.
inline constexpr const char* kProgramTitle = "ZeltWin";
// The status bar's text once a session has ended.
inline constexpr const char* kSessionComplete = "Session Complete";
