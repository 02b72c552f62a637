#pragma once
// What the user is told when settings hold characters that the settings
// file cannot store (it keeps Windows-1252 text): which settings, what
// they hold, and what to do about it. Settings the program fills in itself
// get there from the folders it runs in, so a program folder whose path
// has such a character is named as the cause.

#include <QString>

class CService;

namespace zeltwin {

// The start-up warning; empty when every setting can be stored.
QString unstorableSettingsWarning(const CService& service, const QString& programFolder);

// Why Save failed: the settings that cannot be stored, or else the file
// that could not be written. `retry` closes the advice ("try again").
QString settingsNotSavedMessage(const CService& service, const QString& programFolder, const QString& retry);

} // namespace zeltwin
