#pragma once
// frmListClaims: shows the claim list controller's state in the widgets and
// passes the user's clicks and the one-second timers back to it.

#include "qdecp/claim_list_controller.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

namespace Ui {
class frmListClaims;
}

namespace qdecp {

// The picker's own version, shown in the window's corner and by --version.
inline constexpr const char* kVersion = "v0.1.1";

class ListClaimsWindow : public QWidget {
    Q_OBJECT
public:
    explicit ListClaimsWindow(ClaimListController& controller, QWidget* parent = nullptr);
    ~ListClaimsWindow() override;

    // Shows the window over the others, restored if it was minimised.
    void bringToFront();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void render();
    void renderList();
    void fitColumns();
    void syncTimers();
    void selectionChangedByUser();

    std::unique_ptr<Ui::frmListClaims> ui_;
    ClaimListController& controller_;
    std::array<QTimer*, kTimerCount> timers_{};
    QTimer* watchTimer_ = nullptr; // for a batch handed over outside a request
    bool rendering_ = false;
};

} // namespace qdecp
