#pragma once
// frmSetupOffice ("Setup Office"): the site ID, production or test
// transmission, and the web hand-off's login, browser, web site, upload
// method and tracking message.

#include "zeltwin/setup/setup_context.h"

#include <QDialog>
#include <memory>

class CService;

namespace Ui {
class frmSetupOffice;
}

namespace zeltwin {

// The 15 codes a site ID may not be: they are file extensions the program
// and the host use themselves.
bool isReservedSiteId(const QString& siteId);

// The office dialog. One object is one load of the form; DisplayOffice
// fills it, shows it modally and stores what was changed.
class FrmSetupOffice : public QDialog {
    Q_OBJECT
public:
    // `siteIdChanged` outlives the dialog: once the site-ID box has been
    // set in a run of the program, later displays ask for the site-ID
    // password as well.
    FrmSetupOffice(const SetupContext& context, bool& siteIdChanged);
    ~FrmSetupOffice() override;

    void DisplayOffice(CService& service);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdBrowse_Click();

    bool changed() const { return changed_; }

    // Closing the window other than by its buttons counts as Cancel.
    void reject() override;

private:
    void fill(const CService& service);
    void store(CService& service) const;
    void wireEvents();
    void setFilters();
    // The OK checks in their order; false when one refused.
    bool siteIdAccepted();
    bool siteIdPasswordAccepted();
    bool webLoginAccepted();
    bool webSiteAccepted();
    void refuse(const QString& text, QWidget* focus, bool informationIcon = false);

    const SetupContext& ctx_;
    std::unique_ptr<Ui::frmSetupOffice> ui_;
    bool& siteIdChanged_;
    bool changed_ = false;
    bool webSiteChanged_ = false;
};

} // namespace zeltwin
