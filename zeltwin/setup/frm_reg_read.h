#pragma once
// frmRegRead ("Demo - RegRead and RegWrite"): a small maintenance window
// that reads and writes one named string value of one registry key through
// the registry helpers. Shown modeless, behind the main window's password.

#include <QMainWindow>
#include <memory>

namespace platform {
class Prompter;
class RegistryStore;
} // namespace platform

namespace Ui {
class frmRegRead;
}

namespace zeltwin {

class FrmRegRead : public QMainWindow {
    Q_OBJECT
public:
    // Loading reads the value named by the boxes' start texts.
    FrmRegRead(platform::RegistryStore& store, platform::Prompter& prompter, QString productName,
               QWidget* parent = nullptr);
    ~FrmRegRead() override;

    // One read (write false) or write (write true) with the boxes' texts.
    void RegReadButton(bool write, bool& success);

    void ShowRegInstructions();
    void ShowRegAbout();

private:
    QString boxText(int index) const;
    void setBoxText(int index, const QString& text);

    std::unique_ptr<Ui::frmRegRead> ui_;
    platform::RegistryStore& store_;
    platform::Prompter& prompter_;
    QString productName_;
};

} // namespace zeltwin
