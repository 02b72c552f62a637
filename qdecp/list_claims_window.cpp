#include "list_claims_window.h"

#include "ui_list_claims_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>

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
}

ListClaimsWindow::ListClaimsWindow(ClaimListController& controller, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::frmListClaims>()), controller_(controller)
{
    ui_->setupUi(this);
    setWindowIcon(qdecpIcon());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const auto widths = columnWidths(ui_->lbClaimList->fontMetrics());
    for (int column = 0; column < 3; ++column) ui_->lbClaimList->setColumnWidth(column, widths[column]);

    const std::array<const char*, kTimerCount> names = {"tmrGetClaims", "tmrWaitEcsfile", "tmrCancel"};
    for (int i = 0; i < kTimerCount; ++i) {
        timers_[i] = new QTimer(this);
        timers_[i]->setObjectName(QString::fromLatin1(names[i]));
        timers_[i]->setInterval(kTickMilliseconds);
        connect(timers_[i], &QTimer::timeout, this, [this, i] { controller_.timerTick(static_cast<Timer>(i)); });
    }

    connect(ui_->cmdGetClaims, &QPushButton::clicked, &controller_, &ClaimListController::cmdGetClaimsClick);
    connect(ui_->cmdSelect, &QPushButton::clicked, &controller_, &ClaimListController::cmdSelectClick);
    connect(ui_->cmdDeselect, &QPushButton::clicked, &controller_, &ClaimListController::cmdDeselectClick);
    connect(ui_->cmdProcess, &QPushButton::clicked, &controller_, &ClaimListController::cmdProcessClick);
    connect(ui_->cmdCancel, &QPushButton::clicked, &controller_, &ClaimListController::cmdCancelClick);
    connect(ui_->cmdConfig, &QPushButton::clicked, &controller_, &ClaimListController::cmdConfigClick);
    connect(ui_->cmdQuit, &QPushButton::clicked, &controller_, &ClaimListController::cmdQuitClick);
    connect(ui_->lbClaimList, &QTreeWidget::itemSelectionChanged, this, &ListClaimsWindow::selectionChangedByUser);
    connect(&controller_, &ClaimListController::changed, this, &ListClaimsWindow::render);
    connect(&controller_, &ClaimListController::closeRequested, this, &QWidget::close);
    render();
}

ListClaimsWindow::~ListClaimsWindow() = default;

std::array<int, 3> ListClaimsWindow::columnWidths(const QFontMetrics& metrics)
{
    // A horizontal dialog unit is a quarter of the average character width.
    const auto pixels = [&](int units) { return units * metrics.averageCharWidth() / 4; };
    return {pixels(48), pixels(303) - pixels(48), pixels(400) - pixels(303)};
}

void ListClaimsWindow::closeEvent(QCloseEvent* event)
{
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
    bool same = list->topLevelItemCount() == static_cast<int>(rows.size());
    for (int i = 0; same && i < list->topLevelItemCount(); ++i)
        same = list->topLevelItem(i)->data(0, Qt::UserRole).toString() == rows[i].text;
    if (!same) {
        list->clear();
        for (const ClaimRow& row : rows) {
            auto* item = new QTreeWidgetItem(row.text.split(QLatin1Char('\t')));
            item->setData(0, Qt::UserRole, row.text);
            list->addTopLevelItem(item);
        }
    }
    for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setSelected(rows[i].selected);
}

void ListClaimsWindow::syncTimers()
{
    for (int i = 0; i < kTimerCount; ++i) {
        const bool running = controller_.isRunning(static_cast<Timer>(i));
        if (running && !timers_[i]->isActive()) timers_[i]->start();
        if (!running) timers_[i]->stop();
    }
}

void ListClaimsWindow::selectionChangedByUser()
{
    if (rendering_) return;
    QTreeWidget* list = ui_->lbClaimList;
    std::vector<bool> selected;
    for (int i = 0; i < list->topLevelItemCount(); ++i) selected.push_back(list->topLevelItem(i)->isSelected());
    controller_.lbClaimListClick(selected);
}

} // namespace qdecp
