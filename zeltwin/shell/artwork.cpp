/*
 * Draws the program's pictures into pixmaps with a painter on each call. The logo and the splash
 * picture share one banner routine at different sizes, and the prepare picture is drawn directly.
 * Toolbar images come from the current style's standard icons, and the program icon is read from a
 * compiled-in resource.
 */
#include "artwork.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

// The icon sits in a resource of this static library: it must be named
// once, or the linker leaves it out.
static void registerIconResource() { Q_INIT_RESOURCE(zeltwin); }

namespace zeltwin::artwork {
namespace {

const QColor kNavy(0x1f, 0x3a, 0x68);
const QColor kGold(0xe8, 0xb0, 0x2e);

QPixmap banner(QSize size, const QString& text, int pointSize)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs corner to corner, from the navy to the same navy made 40 percent lighter.
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, kNavy);
    fill.setColorAt(1, kNavy.lighter(140));
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), 6, 6);
    p.setPen(kGold);
    QFont font(QStringLiteral("Sans Serif"), pointSize, QFont::Bold);
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

QPixmap logo() { return banner(QSize(96, 36), QStringLiteral("ZELT"), 14); }

QPixmap splashPicture() { return banner(QSize(160, 120), QStringLiteral("ZELT\nEDI"), 22); }

QPixmap preparePicture()
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNavy, 2));
    p.setBrush(Qt::white);
    p.drawRect(8, 4, 24, 32);
    // Four rule lines, at y 11, 17, 23 and 29, each 4 pixels in from both sides of the 24-pixel
    // page outline.
    for (int y = 11; y <= 29; y += 6) p.drawLine(12, y, 28, y);
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(30, 30), 7, 7);
    return pixmap;
}

QIcon toolbarIcon(const QString& key)
{
    QStyle* style = QApplication::style();
    // Keys are matched exactly, case included, and the images follow whatever style the
    // application has.
    if (key == QLatin1String("SendClaims")) return style->standardIcon(QStyle::SP_ArrowUp);
    if (key == QLatin1String("SendStatements")) return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (key == QLatin1String("Hangup")) return style->standardIcon(QStyle::SP_BrowserStop);
    if (key == QLatin1String("Done")) return style->standardIcon(QStyle::SP_DialogCloseButton);
    return {};
}

QIcon programIcon()
{
    // Registers the resource before the path below is read, so that the icon can be found.
    registerIconResource();
    return QIcon(QStringLiteral(":/icons/zeltwin.png"));
}

} // namespace zeltwin::artwork
