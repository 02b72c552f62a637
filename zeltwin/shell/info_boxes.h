#pragma once
// The splash window of an attended start and the About and Contact boxes:
// they only show the program's version information and the maker's details.

#include <QDialog>
#include <QWidget>
#include <memory>

namespace Ui {
class Splash;
class frmAbout;
class frmContact;
} // namespace Ui

namespace zeltwin {

// Line breaks of the old texts (CR LF, lone CR) as a label shows them.
QString labelText(QString text);

class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(QWidget* parent = nullptr);
    ~Splash() override;

    // Fills the labels, centres the window on the screen, shows it without
    // waiting and lets queued events run once.
    void Display();

private:
    std::unique_ptr<Ui::Splash> ui_;
};

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Centred over `owner` (the main window) when shown.
    explicit frmAbout(QWidget* owner);
    ~frmAbout() override;

private:
    std::unique_ptr<Ui::frmAbout> ui_;
};

class frmContact : public QDialog {
    Q_OBJECT
public:
    explicit frmContact(QWidget* owner);
    ~frmContact() override;

private:
    std::unique_ptr<Ui::frmContact> ui_;
};

// Places `box` centred over `owner`'s frame.
void centreOver(QWidget& box, const QWidget& owner);

// Places `window` centred on the screen it is on (the primary one when it
// has none yet).
void centreOnScreen(QWidget& window);

} // namespace zeltwin
