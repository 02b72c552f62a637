#pragma once
// One panel of the main window's status bar. It holds its whole text and
// shows as much as its width allows: a text too long for the panel is cut
// in the middle, and the whole text is the panel's tooltip.

#include <QLabel>

namespace zeltwin {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // The width the whole text needs, frame included.
    int wholeTextWidth() const { return wholeTextWidth_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();
    int padding() const;

    QString fullText_;
    int wholeTextWidth_ = 0;
};

} // namespace zeltwin
