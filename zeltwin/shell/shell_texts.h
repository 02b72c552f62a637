#pragma once
// The program's title, shown on its message boxes.
inline constexpr const char* kProgramTitle = "ZeltWin";
