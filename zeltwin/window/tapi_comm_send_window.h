#pragma once
// The main window as the send procedure sees it: the lock of the keys and
// menus while a send runs, their release, the status panel and showing the
// window. Items are reached by their names; an item without a command
// stays disabled, as the window keeps it.

#include "zeltwin/send/send_interfaces.h"

namespace zeltwin {
class TapiComm;
}

namespace zeltwin {

class TapiCommSendWindow final : public SendWindow {
public:
    explicit TapiCommSendWindow(zeltwin::TapiComm& window) : window_(window) {}

    void lockForSend() override;
    void releaseAfterSend(const QString& claimFormat, const SessionOutcome& outcome) override;
    void setStatus(const QString& text) override;
    void showMainWindow() override;

private:
    void turn(const char* name, bool on);
    void showPreparePicture(bool show, const QString& claimFormat);

    zeltwin::TapiComm& window_;
    bool busyPointer_ = false;
};

} // namespace zeltwin
