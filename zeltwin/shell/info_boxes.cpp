/*
 * Fills and places the splash window and the About and Contact boxes. Each takes its texts from
 * the product information and turns their line breaks into newlines for the labels. Each then
 * sizes itself to its contents and is centred, over its owner or on the screen.
 */
#include "info_boxes.h"

#include "accessible_roles.h"
#include "artwork.h"
#include "product_info.h"
#include "ui_frm_about.h"
#include "ui_frm_contact.h"
#include "ui_splash.h"

#include <QApplication>
#include <QScreen>

namespace zeltwin {

QString labelText(QString text)
{
    // Pairs are replaced first, because replacing lone carriage returns first would turn each pair
    // into two newlines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void centreOver(QWidget& box, const QWidget& owner)
{
    const QRect o = owner.frameGeometry();
    const QSize b = box.frameGeometry().size();
    // Halves are whole pixels, and a box larger than its owner starts left of or above the owner's
    // corner.
    box.move(o.left() + (o.width() - b.width()) / 2, o.top() + (o.height() - b.height()) / 2);
}

void centreOnScreen(QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect s = screen->geometry();
    const QSize w = window.frameGeometry().size();
    window.move(s.left() + s.width() / 2 - w.width() / 2, s.top() + s.height() / 2 - w.height() / 2);
}

Splash::Splash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::Splash>())
{
    installAccessibleRoles();
    ui_->setupUi(this);
    ui_->Picture1->setPixmap(artwork::splashPicture());
}

Splash::~Splash() = default;

void Splash::Display()
{
    ui_->lblCopy->setText(labelText(product::legalNotice()));
    // The leading carriage return becomes a newline in labelText, which puts an empty line before
    // the product name.
    ui_->lblProduct->setText(labelText(QStringLiteral("\r") + product::productName()));
    adjustSize();
    centreOnScreen(*this);
    show();
    // Lets pending events run, so the splash is drawn before control returns to a caller that may
    // not reach the event loop for a while.
    QCoreApplication::processEvents();
}

frmAbout::frmAbout(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::frmAbout>())
{
    ui_->setupUi(this);
    ui_->lblCompany->setText(labelText(product::companyName()));
    ui_->lblProduct->setText(labelText(product::productName()));
    ui_->lblCopyright->setText(labelText(product::legalNotice()));
    adjustSize();
    if (owner) centreOver(*this, *owner);
}

frmAbout::~frmAbout() = default;

frmContact::frmContact(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::frmContact>())
{
    ui_->setupUi(this);
    ui_->lblCompany->setText(labelText(product::companyName()));
    ui_->lblAddress->setText(labelText(product::postalAddress()));
    ui_->lblPhone->setText(labelText(product::contactLines()));
    adjustSize();
    if (owner) centreOver(*this, *owner);
}

frmContact::~frmContact() = default;

} // namespace zeltwin
