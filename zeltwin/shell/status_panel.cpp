#include "status_panel.h"

#include <QFontMetrics>

namespace zeltwin {

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // Panels share the bar in their proportions and never widen the window
    // by their text alone.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusPanel::setFullText(const QString& text)
{
    fullText_ = text;
    // The label's own measure of the whole text.
    setText(fullText_);
    wholeTextWidth_ = QLabel::sizeHint().width();
    fitText();
}

// QLabel indents a framed text by half an "x" unless told otherwise.
int StatusPanel::padding() const
{
    const int indentation =
        indent() >= 0 ? indent() : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0);
    return 2 * (margin() + indentation);
}

void StatusPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fitText();
}

void StatusPanel::fitText()
{
    const int room = contentsRect().width() - padding();
    const QString shown =
        wholeTextWidth_ <= width() ? fullText_ : fontMetrics().elidedText(fullText_, Qt::ElideMiddle, room);
    if (text() != shown) setText(shown);
    setToolTip(shown == fullText_ ? QString() : fullText_);
}

} // namespace zeltwin
