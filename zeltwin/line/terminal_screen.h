#pragma once
// The terminal window of the serial control: a character grid that shows
// the bytes written to it (Windows-1252), with carriage return, line feed,
// backspace, tab, form feed and a bounded scroll-back.

#include <QByteArray>
#include <QStringList>
#include <QWidget>

namespace zeltwin {

class TerminalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kScrollBack = 500;

    explicit TerminalScreen(QWidget* parent = nullptr);

    void write(const QByteArray& ansiBytes);
    // The whole text, lines joined by CR LF, trailing blanks dropped.
    QString text() const;
    // The text as a screen reader reads it: lines joined by "\n".
    QString readableText() const;
    // Clears the screen and writes `text` (empty: just clears).
    void setText(const QString& text);
    void clear();

    // Size of the character grid in the current font.
    QSize gridSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void announce(const QString& before);
    void put(QChar c);
    void newLine();
    QString& currentLine();

    QStringList lines_;
    int column_ = 0;
};

} // namespace zeltwin
