#pragma once
// What a screen reader gets of the terminal: a read-only text, named, with
// the whole session in it, and word of every text the host adds.

#include <QString>

class QWidget;

namespace zeltwin {

class TerminalScreen;

// Makes Qt's accessibility find the terminal's interface; idempotent.
void installTerminalAccessibility();

// Tells the screen reader that the terminal's text went from
// `before` to the text the screen holds now.
void announceTerminalText(TerminalScreen& screen, const QString& before);

// The terminal's text as a screen reader reads it: lines joined by "\n".
QString accessibleTerminalText(const TerminalScreen& screen);

} // namespace zeltwin
