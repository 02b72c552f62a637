/*
 * Implements the claim-list window as a view over ClaimListController. Every button, selection
 * change and timer tick is forwarded to the controller. Each changed signal from the controller
 * triggers render, which copies the enabled states, status text, rows and timer states back into
 * the widgets. The widget timers only tick: whether each one runs is decided by the controller and
 * applied in syncTimers after every render. The rendering_ flag stops selection changes made by
 * render from being passed back as user clicks.
 */
#include "list_claims_window.h"

#include "ui_list_claims_window.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <algorithm>

// The window icon sits in a resource of this static library: it must be
// named once, or the linker leaves it out.
static QIcon qdecpIcon()
{
    Q_INIT_RESOURCE(qdecp);
    return QIcon(QStringLiteral(":/icons/qdecp.png"));
}

namespace qdecp {
namespace {
constexpr int kTickMilliseconds = 1000;

// A top-level plain widget is heard as a "filler" (client area); the claim
// list is the program's window and is announced as one.
QAccessibleInterface* windowFactory(const QString& className, QObject* object)
{
    // Only ListClaimsWindow widgets get the window role. Returning nullptr leaves every other
    // class to Qt's other factories.
    if (className != QLatin1String(ListClaimsWindow::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

void announceAsWindow()
{
    // A function-local static installs the factory exactly once, however many windows are made.
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)installed;
}
} // namespace

ListClaimsWindow::ListClaimsWindow(ClaimListController& controller, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::frmListClaims>()), controller_(controller)
{
    announceAsWindow();
    ui_->setupUi(this);
    ui_->Label2->setText(QString::fromLatin1(kVersion));
    setWindowIcon(qdecpIcon());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui_->lbClaimList->header()->setStretchLastSection(false);
    ui_->lbClaimList->setTextElideMode(Qt::ElideNone);

    // The names must follow the order of the Timer enumeration, because index i is cast back to a
    // Timer when the timer fires.
    const std::array<const char*, kTimerCount> names = {"tmrGetClaims", "tmrWaitEcsfile", "tmrCancel"};
    for (int i = 0; i < kTimerCount; ++i) {
        timers_[i] = new QTimer(this);
        timers_[i]->setObjectName(QString::fromLatin1(names[i]));
        timers_[i]->setInterval(kTickMilliseconds);
        // i is captured by value, so each timer reports its own Timer to timerTick.
        connect(timers_[i], &QTimer::timeout, this, [this, i] { controller_.timerTick(static_cast<Timer>(i)); });
    }

    watchTimer_ = new QTimer(this);
    watchTimer_->setObjectName(QStringLiteral("tmrWatchBatch"));
    watchTimer_->setInterval(kTickMilliseconds);
    connect(watchTimer_, &QTimer::timeout, &controller_, &ClaimListController::batchWatchTick);

    connect(ui_->cmdGetClaims, &QPushButton::clicked, &controller_, &ClaimListController::cmdGetClaimsClick);
    connect(ui_->cmdSelect, &QPushButton::clicked, &controller_, &ClaimListController::cmdSelectClick);
    connect(ui_->cmdDeselect, &QPushButton::clicked, &controller_, &ClaimListController::cmdDeselectClick);
    connect(ui_->cmdProcess, &QPushButton::clicked, &controller_, &ClaimListController::cmdProcessClick);
    connect(ui_->cmdCancel, &QPushButton::clicked, &controller_, &ClaimListController::cmdCancelClick);
    connect(ui_->cmdConfig, &QPushButton::clicked, &controller_, &ClaimListController::cmdConfigClick);
    connect(ui_->cmdQuit, &QPushButton::clicked, &controller_, &ClaimListController::cmdQuitClick);
    connect(ui_->lbClaimList, &QTreeWidget::itemSelectionChanged, this, &ListClaimsWindow::selectionChangedByUser);
    // Every controller change re-renders the whole window; there is no partial update.
    connect(&controller_, &ClaimListController::changed, this, &ListClaimsWindow::render);
    connect(&controller_, &ClaimListController::closeRequested, this, &QWidget::close);
    // One render at construction shows the controller's starting state before any change signal
    // arrives.
    render();
}

ListClaimsWindow::~ListClaimsWindow() = default;

// Every column as wide as its widest text in the list's font; the claim
// text takes what is left of the list's width, so the status and the id
// stand at its right edge. Rows wider than the list scroll sideways
// rather than lose part of a text.
void ListClaimsWindow::fitColumns()
{
    QTreeWidget* list = ui_->lbClaimList;
    constexpr int kClaimColumn = 1;
    int others = 0;
    // resizeColumnToContents fits each column to its text. The widths of every column except the
    // claim column are summed into others.
    for (int column = 0; column < list->columnCount(); ++column) {
        list->resizeColumnToContents(column);
        if (column != kClaimColumn) others += list->columnWidth(column);
    }
    // Room for a vertical scroll bar is kept, so a long list needs none sideways.
    const int available = list->width() - 2 * list->frameWidth() -
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // For example, a 600-pixel list with a 1-pixel frame and a 16-pixel scroll bar leaves 582. If
    // the other columns take 200, the claim column gets the larger of its text width and 382.
    list->setColumnWidth(kClaimColumn, std::max(list->columnWidth(kClaimColumn), available - others));
}

void ListClaimsWindow::bringToFront()
{
    // Only the minimised bit is cleared, so a maximised window stays maximised. show, raise and
    // activateWindow then put it above the others.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void ListClaimsWindow::closeEvent(QCloseEvent* event)
{
    // The controller hears of every close, whether from the title bar or from closeRequested, and
    // the close is always accepted.
    controller_.formUnload();
    event->accept();
}

void ListClaimsWindow::render()
{
    rendering_ = true;
    const std::array<std::pair<QWidget*, Control>, kControlCount> controls = {{
        {ui_->cmdGetClaims, Control::cmdGetClaims}, {ui_->cmdSelect, Control::cmdSelect},
        {ui_->cmdDeselect, Control::cmdDeselect},   {ui_->cmdProcess, Control::cmdProcess},
        {ui_->cmdQuit, Control::cmdQuit},           {ui_->lbClaimList, Control::lbClaimList},
        {ui_->cmdCancel, Control::cmdCancel},       {ui_->cmdConfig, Control::cmdConfig},
    }};
    for (const auto& [widget, control] : controls) widget->setEnabled(controller_.isEnabled(control));
    ui_->lblMessage->setText(controller_.statusText());
    renderList();
    syncTimers();
    rendering_ = false;
}

void ListClaimsWindow::renderList()
{
    QTreeWidget* list = ui_->lbClaimList;
    const auto& rows = controller_.rows();
    // The list is rebuilt only when the row count or any row's full text differs. The untouched
    // row text is kept in each item's UserRole to make this comparison.
    bool same = list->topLevelItemCount() == static_cast<int>(rows.size());
    for (int i = 0; same && i < list->topLevelItemCount(); ++i)
        same = list->topLevelItem(i)->data(0, Qt::UserRole).toString() == rows[i].text;
    if (!same) {
        list->clear();
        for (const ClaimRow& row : rows) {
            // A row's text holds its columns separated by tabs.
            auto* item = new QTreeWidgetItem(row.text.split(QLatin1Char('\t')));
            item->setData(0, Qt::UserRole, row.text);
            list->addTopLevelItem(item);
        }
        fitColumns();
    }
    // The selection is reapplied on every render, even when the rows are kept, so the list follows
    // the controller's selected flags.
    for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setSelected(rows[i].selected);
}

void ListClaimsWindow::syncTimers()
{
    for (int i = 0; i < kTimerCount; ++i) {
        const bool running = controller_.isRunning(static_cast<Timer>(i));
        // A timer that is already running is not restarted, so its one-second phase is kept across
        // renders.
        if (running && !timers_[i]->isActive()) timers_[i]->start();
        if (!running) timers_[i]->stop();
    }
    // The batch watch timer is started or stopped from its own controller flag, separately from
    // the three request timers.
    if (!controller_.isWatchingForBatches()) watchTimer_->stop();
    else if (!watchTimer_->isActive()) watchTimer_->start();
}

void ListClaimsWindow::selectionChangedByUser()
{
    // Changes caused by render's setSelected calls arrive here while rendering_ is set and are
    // ignored, so only the user's clicks reach the controller.
    if (rendering_) return;
    QTreeWidget* list = ui_->lbClaimList;
    std::vector<bool> selected;
    // The controller gets the whole selection as one flag per row, in list order.
    for (int i = 0; i < list->topLevelItemCount(); ++i) selected.push_back(list->topLevelItem(i)->isSelected());
    controller_.lbClaimListClick(selected);
}

} // namespace qdecp
