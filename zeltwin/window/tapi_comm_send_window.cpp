/*
 * Locks and releases the main window's keys and menu items around a send, finding each one among
 * the window's children by its object name. lockForSend marks the send as running, disables the
 * send keys and some Tools items, hides the Prepare Claims picture, sets a wait cursor and clears
 * the terminal. releaseAfterSend undoes this and is meant to follow it; the busyPointer_ flag
 * pairs each wait cursor with exactly one restore.
 */
#include "tapi_comm_send_window.h"

#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace zeltwin {

void TapiCommSendWindow::turn(const char* name, bool on)
{
    if (auto* action = window_.findChild<QAction*>(QString::fromLatin1(name)))
        action->setEnabled(on && window_.hasCommand(action));
}

void TapiCommSendWindow::showPreparePicture(bool show, const QString& claimFormat)
{
    window_.setPreparePicture(show, QStringLiteral("Prepare Claims (") + claimFormat + QLatin1Char(')'));
}

void TapiCommSendWindow::lockForSend()
{
    window_.setSendRunning(true);
    for (const char* key : {"SendClaims", "SendStatements", "Done"}) turn(key, false);
    for (const char* item : {"mnuTools_0", "mnuTools_1", "mnuTools_3", "mnuTools_6"}) turn(item, false);
    showPreparePicture(false, QString());
    // The flag keeps at most one override cursor pushed, so two locks in a row still need only one
    // restore.
    if (!busyPointer_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyPointer_ = true;
    }
    window_.PDQComm1().setText(QString());
}

void TapiCommSendWindow::releaseAfterSend(const QString& claimFormat, const SessionOutcome& outcome)
{
    window_.setSendRunning(false);
    window_.keepUnsentBatchStatus(outcome);
    if (busyPointer_) {
        QApplication::restoreOverrideCursor();
        busyPointer_ = false;
    }
    for (const char* menu : {"mnuMTools", "mnuMSetup"})
        if (auto* m = window_.findChild<QMenu*>(QString::fromLatin1(menu))) m->menuAction()->setEnabled(true);
    turn("mnuAbout", true);
    for (const char* key : {"SendClaims", "SendStatements", "Done"}) turn(key, true);
    turn("Hangup", false);
    for (const char* item : {"mnuTools_0", "mnuTools_1", "mnuTools_2", "mnuTools_3", "mnuTools_5"})
        turn(item, true);
    // Item 4 is the reprint submenu, reached through its menu.
    if (auto* reprint = window_.findChild<QMenu*>(QStringLiteral("mnuTools_4"))) reprint->menuAction()->setEnabled(true);
    turn("mnuTools_6", false);
    // The picture comes back only for these two image formats; for any other format it stays
    // hidden, as lockForSend left it.
    if (claimFormat == QLatin1String("DXIMAGE") || claimFormat == QLatin1String("QDIMAGE"))
        showPreparePicture(true, claimFormat);
}

void TapiCommSendWindow::setStatus(const QString& text) { window_.setPanelText(QStringLiteral("Status"), text); }

void TapiCommSendWindow::showMainWindow() { window_.show(); }

} // namespace zeltwin
