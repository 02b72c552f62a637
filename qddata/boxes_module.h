#pragma once
// The module that shows qddata's message boxes on a desktop, loaded only
// when one may be there.

#include <QString>

class QCoreApplication;

namespace platform {
class Prompter;
}

// The module's file, beside the program.
inline constexpr auto kBoxesModule = "qddata-boxes.so";

// What the module offers: starts the application of a desktop program on
// `argc`, which must outlive it, and answers it; `*boxes` becomes the
// message boxes, or null where the window system found shows none.
extern "C" {
using StartWithBoxes = QCoreApplication* (*)(int* argc, char** argv, platform::Prompter** boxes);
}
inline constexpr auto kStartWithBoxes = "qddataStartWithBoxes";
