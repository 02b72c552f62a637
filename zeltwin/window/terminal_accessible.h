#pragma once
// What a screen reader gets of the terminal: a read-only text, named, with
// the whole session in it. (The terminal itself tells of every text the
// host adds.)

namespace zeltwin {

// Makes Qt's accessibility find the terminal's interface; idempotent.
void installTerminalAccessibility();

} // namespace zeltwin
