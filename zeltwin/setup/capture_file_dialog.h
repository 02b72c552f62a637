#pragma once
// frmClaim ("Setup Claims") and frmStatement ("Setup Statements"): the
// capture-file settings of claims and of statements -- where the fields of
// a captured page stand, which listings to print, the file to send, its
// format, compression, deletion and empty-file replacement, and the spool
// capture of the KWZELT format. One class serves both forms; the layout
// (capture_settings.h) says where they differ. The code reaches every
// control by its name, so both forms share it.

#include "zeltwin/setup/capture_settings.h"
#include "zeltwin/setup/setup_context.h"

#include <QDialog>
#include <QString>

class CService;
class QAbstractButton;
class QLineEdit;
class QRadioButton;

namespace zeltwin {

// What the marker and line-end boxes of the spool group always have room
// to show whole.
inline const QString kUsableMarker = QStringLiteral("*** CLAIM START ***");
inline const QString kUsableLineEnds = QStringLiteral("13 10 13 10");

class CaptureFileDialog : public QDialog {
    Q_OBJECT
public:
    CaptureFileDialog(CaptureKind kind, const SetupContext& context);
    ~CaptureFileDialog() override;

    // DisplayClaimFile / DisplayStatementFile: fills the dialog from the
    // settings, shows it modally and, when it was changed, stores every
    // value it shows and sets Dirty.
    void Display(CService& service);

    // The handlers, callable as the controls call them.
    void EnableLineMap(bool enable);
    void optFormat_Click(int index);
    void optReports_Click(int index);
    void optMarkLoc_Click(int index);
    void optNumItems_Click(int index);
    void cmdOK_Click();
    void cmdBrowse_Click();
    void cmdHelp_Click();

    bool changed() const { return changed_; }
    // Cancel, and closing the window other than by its buttons.
    void reject() override;

private:
    QLineEdit* box(const QString& name) const;
    QLineEdit* mapBox(int index) const;
    QRadioButton* option(const char* arrayName, int index) const;
    QRadioButton* option(const char* name) const;
    QLineEdit* fileBox() const;
    QLineEdit* markerBox() const;
    QList<QWidget*> spoolGroupInner() const;
    QList<QWidget*> lineMapControls() const;

    void wireEvents();
    void setFilters();
    void hideSpoolGroup();
    void keepSpoolBoxesUsable();

    void fill();
    void fillRows();
    void selectReportMethod();
    void fillCounts();
    QString defaultFilePath() const;
    void fillFileBox();
    void followClaimPickerBatch();
    void selectFormat();
    void fillZeroByte();
    void fillSpoolGroup();
    void showSpoolGroup(bool shown);
    void growToFitContents();
    void store();
    SpoolFields spoolFieldsShown() const;

    QString setting(CService::Setting which) const;
    void setSetting(CService::Setting which, const QString& text);
    void message(const QString& text);

    bool linesPerItemAccepted();
    bool fileNameAccepted();
    // The boxes that will be stored hold only text the settings file keeps.
    bool textsStorable();
    QString mapBoxName(int index) const;

    const CaptureLayout& layout_;
    const SetupContext& ctx_;
    CService* service_ = nullptr;
    bool changed_ = false;
    // The claim file box moved to the claim picker's batch on its own.
    bool fileBoxFollowedFormat_ = false;
};

} // namespace zeltwin
