/*
 * Keeps the session as a list of text lines with a cursor column, turns written bytes into
 * characters with platform::fromAnsi and applies them and their control characters to that list,
 * then paints the newest lines that fit. When a screen reader is listening, write() copies the
 * readable text before it changes anything, and announce() compares that copy with the text
 * afterwards. text() and readableText() give the same trimmed text, joined by CR LF or by "\n".
 */
#include "terminal_screen.h"

#include "platform/ansi_text.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

namespace zeltwin {

TerminalScreen::TerminalScreen(QWidget* parent) : QWidget(parent)
{
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(192, 192, 192));
    setPalette(p);
    // A screen reader reads the whole session from here.
    setAccessibleName(QStringLiteral("Terminal"));
    setFocusPolicy(Qt::StrongFocus);
    clear();
}

void TerminalScreen::clear()
{
    // lines_ always holds at least one line, so currentLine()'s last() is valid; text() returns
    // empty for this single blank line.
    lines_ = QStringList{QString()};
    column_ = 0;
    update();
}

QString& TerminalScreen::currentLine() { return lines_.last(); }

void TerminalScreen::newLine()
{
    lines_.append(QString());
    while (lines_.size() > kScrollBack) lines_.removeFirst();
}

void TerminalScreen::put(QChar c)
{
    // Column 80 is past the grid: the character wraps to column 0 of a new line.
    if (column_ >= kColumns) {
        newLine();
        column_ = 0;
    }
    QString& line = currentLine();
    // A tab or a line feed can leave the cursor past the line's end: the gap is padded, so "ab"
    // with column 5 becomes "ab   " before the character lands at index 5.
    if (line.size() < column_) line.append(QString(column_ - line.size(), QLatin1Char(' ')));
    if (column_ < line.size()) line[column_] = c;
    else line.append(c);
    ++column_;
}

void TerminalScreen::write(const QByteArray& ansiBytes)
{
    // Only a listening screen reader is worth the text's copy.
    const bool heard = QAccessible::isActive();
    const QString before = heard ? readableText() : QString();
    const QString text = platform::fromAnsi(ansiBytes);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\r': column_ = 0; break;
        case '\n': newLine(); break; // the column stays, as on a terminal
        case '\b': if (column_ > 0) --column_; break;
        // Column 3 goes to 8; column 78 goes to min(80, 80) = 80, so the next character wraps.
        case '\t': column_ = std::min(kColumns, (column_ / 8 + 1) * 8); break;
        case '\f': clear(); break;
        case '\a': break;
        default:
            // Other control characters below 0x20 are dropped.
            if (c.unicode() >= 0x20) put(c);
        }
    }
    update();
    if (heard) announce(before);
}

QString TerminalScreen::text() const
{
    QStringList trimmed;
    for (const QString& line : lines_) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) == QLatin1Char(' ')) --end;
        trimmed.append(line.left(end));
    }
    while (trimmed.size() > 1 && trimmed.last().isEmpty()) trimmed.removeLast();
    if (trimmed.size() == 1 && trimmed.first().isEmpty()) return QString();
    return trimmed.join(QStringLiteral("\r\n"));
}

QString TerminalScreen::readableText() const
{
    QString all = text();
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return all;
}

// Tells a screen reader that the text went from `before` to what it is now.
void TerminalScreen::announce(const QString& before)
{
    const QString now = readableText();
    if (now == before) return;
    // Text that only grew is sent as an insertion: "ab" becoming "abc" inserts "c" at offset 2.
    // Once scroll-back drops a first line the prefix no longer matches, and the whole text is sent
    // as an update.
    if (now.startsWith(before)) {
        QAccessibleTextInsertEvent event(this, static_cast<int>(before.size()), now.mid(before.size()));
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessibleTextUpdateEvent event(this, 0, before, now);
    QAccessible::updateAccessibility(&event);
}

void TerminalScreen::setText(const QString& text)
{
    clear();
    write(platform::toAnsi(text));
}

QSize TerminalScreen::gridSize() const
{
    const QFontMetrics m(font());
    return QSize(m.horizontalAdvance(QLatin1Char('M')) * kColumns, m.height() * kRows);
}

QSize TerminalScreen::sizeHint() const { return gridSize(); }

void TerminalScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics m(font());
    // Both guards keep at least one row and avoid dividing by a zero font height.
    const int rowsShown = std::max(1, height() / std::max(1, m.height()));
    const qsizetype first = std::max<qsizetype>(0, lines_.size() - rowsShown);
    int y = m.ascent();
    for (qsizetype i = first; i < lines_.size(); ++i, y += m.height()) painter.drawText(0, y, lines_.at(i));
}

} // namespace zeltwin
