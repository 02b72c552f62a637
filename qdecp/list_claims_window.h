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

class ListClaimsWindow : public QWidget {
    Q_OBJECT
public:
    explicit ListClaimsWindow(ClaimListController& controller, QWidget* parent = nullptr);
    ~ListClaimsWindow() override;

    // The list's column widths from the old tab stops (48, 303 and 400
    // dialog units) in this font.
    static std::array<int, 3> columnWidths(const QFontMetrics& metrics);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void render();
    void renderList();
    void syncTimers();
    void selectionChangedByUser();

    std::unique_ptr<Ui::frmListClaims> ui_;
    ClaimListController& controller_;
    std::array<QTimer*, kTimerCount> timers_{};
    bool rendering_ = false;
};

} // namespace qdecp
