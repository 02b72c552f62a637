#pragma once
// What a screen reader is told of the program's windows and drop-down
// lists where the toolkit's own answer misleads on this platform: a plain
// top-level window is announced as a window or a dialog (not as a
// nameless filler), and a drop-down list is named by its label, its
// current entry being its value (not its name).

namespace zeltwin {

// Makes the toolkit's accessibility use these answers; idempotent. Call
// before the first window or list is shown to a screen reader.
void installAccessibleRoles();

} // namespace zeltwin
