#pragma once
// frmConfig: the working folder of the extractor and whether claim lists
// include pretreatment estimates, kept in qdecp.ini.

#include "qdecp/error_reporter.h"
#include "qdecp/front_end_state.h"
#include "qdecp/qdecp_settings.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <variant>

namespace platform {
class Prompter;
}

namespace Ui {
class frmConfig;
}

namespace qdecp {

// The check box's value as stored: 0 clear, 1 ticked, 2 greyed. Qt counts
// partially checked as 1 and checked as 2, so the two are mapped here.
QString retrieveText(Qt::CheckState state);
Qt::CheckState checkStateForRetrieve(int value);

// The whole number a stored Retrieve value stands for (0 when there is
// none), or the failure of converting it (not a number: type mismatch; not
// 0, 1 or 2: invalid property value).
std::variant<int, Failure> retrieveValue(const QString& text);

class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog: re-reads the working folder into the shared state
    // and shows the stored settings.
    ConfigDialog(FrontEndState& state, QdecpSettings& settings, ErrorReporter& reporter,
                 platform::Prompter& prompter, QWidget* parent = nullptr);
    ~ConfigDialog() override;

    void cmdFileDialogClick();
    void cmdSaveClick();
    void cmdCancelClick();

private:
    void formLoad();

    std::unique_ptr<Ui::frmConfig> ui_;
    FrontEndState& state_;
    QdecpSettings& settings_;
    ErrorReporter& reporter_;
    platform::Prompter& prompter_;
};

} // namespace qdecp
