// The message boxes qddata shows on a desktop, in a module of their own:
// the window system's libraries are loaded only where a box may be shown,
// and a run without a desktop (the usual one, started by the claim picker
// or a service) starts in half the time.
#include "platform/prompter.h"
#include "qddata/boxes_module.h"
#include "qddata/console_prompter.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT QCoreApplication* qddataStartWithBoxes(int* argc, char** argv, platform::Prompter** boxes)
{
    auto* application = new QApplication(*argc, argv);
    *boxes = qddata::showsBoxes(QGuiApplication::platformName()) ? new platform::QtPrompter : nullptr;
    return application;
}
