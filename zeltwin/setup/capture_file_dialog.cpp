/*
 * Runs the claims or statements capture-file setup form over one CService's settings. The
 * constructor builds the generated form for the kind, sizes and hides the KWZELT spool group,
 * wires every control and sets key rules for each box. Display then fills the controls from the
 * service, shows the dialog modally and, if changed_ is still set when it closes, writes every
 * shown value back. Controls are found by name each time they are used, and the layout names the
 * ones that differ between the two forms. Format, report-method and marker choices work through
 * toggled handlers that enable, force or reveal other controls. These handlers also run while
 * fill() checks buttons, so Display resets changed_ afterwards.
 */
#include "capture_file_dialog.h"

#include "dialog_support.h"
#include "field_names.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/prompter.h"
#include "ui_frm_claim.h"
#include "ui_frm_statement.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

namespace zeltwin {
namespace {

using platform::basic::Trim;
using platform::basic::UCase;
using platform::basic::Val;
using setup_ui::indexed;

// Index of the lines-per-item box. Index 13 is the lines-to-skip box, and every index below 12 is
// a cell of the position grid.
constexpr int kLinesPerItemBox = 12;
// Index of the NONE report method; choosing it disables the line map.
constexpr int kNoneMethod = 3;

// Report-method keywords by optReports index. The entry at index 1 is never read, because the
// layout's secondMethod (CLAIMS or STATEMENTS) takes its place.
const char* const kMethodKeywords[] = {"LIST", nullptr, "BOTH", "NONE"};

QString latin(const char* text) { return QString::fromLatin1(text); }

// Used for the spool folder when the folder field of the packed setting is blank.
QString defaultSpoolFolder(const SetupContext& ctx) { return ctx.programFolder.existing(QStringLiteral("Spool")); }

// True only for an existing directory. A missing path counts as not a folder, so fileNameAccepted
// lets it through.
bool isExistingFolder(const QString& path)
{
    const auto found = platform::findExisting(path);
    return found && QFileInfo(*found).isDir();
}

} // namespace

// The layout reference comes from captureLayout's static tables, so it outlives the dialog. The
// form must be set up first, because every later step finds its controls by name.
CaptureFileDialog::CaptureFileDialog(CaptureKind kind, const SetupContext& context)
    : QDialog(context.mainWindow), layout_(captureLayout(kind)), ctx_(context)
{
    // Only the generated form differs by kind. Its object can stay local because setupUi parents
    // the widgets it creates to the dialog.
    if (kind == CaptureKind::Claims) {
        Ui::frmClaim form;
        form.setupUi(this);
    } else {
        Ui::frmStatement form;
        form.setupUi(this);
    }
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setup_ui::nameCaptureFields(*this);
    keepSpoolBoxesUsable();
    hideSpoolGroup();
    wireEvents();
    setFilters();
}

CaptureFileDialog::~CaptureFileDialog() = default;

QLineEdit* CaptureFileDialog::box(const QString& name) const { return setup_ui::control<QLineEdit>(*this, name); }
QLineEdit* CaptureFileDialog::mapBox(int index) const { return box(indexed("txtMap", index)); }
QLineEdit* CaptureFileDialog::fileBox() const { return box(latin(layout_.fileBox)); }
QLineEdit* CaptureFileDialog::markerBox() const { return box(latin(layout_.markerBox)); }

QRadioButton* CaptureFileDialog::option(const char* arrayName, int index) const
{
    return setup_ui::control<QRadioButton>(*this, indexed(arrayName, index));
}

QRadioButton* CaptureFileDialog::option(const char* name) const
{
    return setup_ui::control<QRadioButton>(*this, latin(name));
}

// Every control of the KWZELT spool group except its frame fraKWZelt: file frames 2 and 5, the
// labels and the boxes. Names a form lacks come back null and are dropped, so callers can use each
// entry directly.
QList<QWidget*> CaptureFileDialog::spoolGroupInner() const
{
    QList<QWidget*> inner;
    for (int frame : {2, 5}) inner << setup_ui::findControl(*this, indexed(layout_.fileFrames, frame));
    for (const char* name : {"Label2", "Label3", "Label4", "Label5", "Label6", "Label8", "txtSpoolFolder",
                             "txtIndexKey", "txtIndexOffset", "txtDataKey", "txtDataOffset", "txtEOLChars"})
        inner << setup_ui::findControl(*this, latin(name));
    inner << markerBox();
    inner.removeAll(nullptr);
    return inner;
}

// The controls that matter only when a listing is printed, switched together by EnableLineMap. For
// statements the name-order buttons are members of the optFormat array.
QList<QWidget*> CaptureFileDialog::lineMapControls() const
{
    QList<QWidget*> controls;
    for (int i : layout_.mapBoxes()) controls << mapBox(i);
    controls << box(QStringLiteral("txtMaxLines")) << option("optCR", 0) << option("optCR", 1)
             << option(layout_.lfmButton) << option(layout_.fmlButton);
    controls.removeAll(nullptr);
    return controls;
}

// The spool group appears only when KWZELT is chosen, also in a dialog
// already laid out without it; its boxes then keep room for what they hold
// instead of the little the layout has left.
void CaptureFileDialog::keepSpoolBoxesUsable()
{
    const std::pair<QLineEdit*, QString> samples[] = {
        {box(QStringLiteral("txtSpoolFolder")), QStringLiteral("/var/spool/zelt/printers")},
        {box(QStringLiteral("txtIndexKey")), QStringLiteral("INDEX KEY")},
        {box(QStringLiteral("txtDataKey")), QStringLiteral("DATA KEY")},
        {box(QStringLiteral("txtIndexOffset")), QStringLiteral("00000")},
        {box(QStringLiteral("txtDataOffset")), QStringLiteral("00000")},
        {markerBox(), kUsableMarker},
        {box(QStringLiteral("txtEOLChars")), kUsableLineEnds},
    };
    // The width of each sample text becomes the least room its box keeps.
    for (const auto& [edit, sample] : samples) setup_ui::keepRoomFor(edit, sample);
}

void CaptureFileDialog::hideSpoolGroup()
{
    showSpoolGroup(false);
}

// The frame and the inner controls are set separately, because selectFormat sets the inner ones on
// its own while filling. The dialog grows only when it is already on screen; before exec, the
// layout sizes it when it first shows.
void CaptureFileDialog::showSpoolGroup(bool shown)
{
    if (QWidget* frame = setup_ui::findControl(*this, QStringLiteral("fraKWZelt"))) frame->setVisible(shown);
    for (QWidget* control : spoolGroupInner()) control->setVisible(shown);
    if (shown && isVisible()) growToFitContents();
}

// A dialog on screen keeps its size when the spool group appears; it grows
// until every control has the room its text needs. The layouts learn of
// the new controls one parent at a time, so their requests are settled
// first.
void CaptureFileDialog::growToFitContents()
{
    // Delivers the pending LayoutRequest events of all objects, so that minimumSizeHint already
    // counts the newly shown controls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The dialog only grows: expandedTo keeps each dimension at least at its current size.
    resize(size().expandedTo(minimumSizeHint()));
    setup_ui::keepWholeOnScreen(*this);
}

// ---------------------------------------------------------------- events

void CaptureFileDialog::wireEvents()
{
    // Shared handler that only marks the dialog changed.
    const auto markChanged = [this] { changed_ = true; };
    // Runs a handler only when its radio button turns on, not when it turns off. A button the form
    // lacks is skipped.
    const auto onSelected = [this](QRadioButton* button, std::function<void()> handler) {
        if (!button) return;
        connect(button, &QRadioButton::toggled, this, [handler = std::move(handler)](bool on) {
            if (on) handler();
        });
    };

    // Editing any of these boxes marks the dialog changed, and each selects its whole text on
    // focus.
    QList<QLineEdit*> changing = {fileBox(), markerBox(), box(QStringLiteral("txtDataKey")),
                                  box(QStringLiteral("txtDataOffset")), box(QStringLiteral("txtEOLChars")),
                                  box(QStringLiteral("txtIndexKey")), box(QStringLiteral("txtIndexOffset")),
                                  box(QStringLiteral("txtMaxLines"))};
    for (int i : layout_.mapBoxes()) changing << mapBox(i);
    for (QLineEdit* edit : changing) {
        if (!edit) continue;
        connect(edit, &QLineEdit::textChanged, this, markChanged);
        setup_ui::selectAllOnFocus(edit);
    }
    if (QLineEdit* folder = box(QStringLiteral("txtSpoolFolder")))
        connect(folder, &QLineEdit::textChanged, this, markChanged);

    // A blank position box becomes 0 when focus leaves it, and a blank Max Lines box becomes 60,
    // the same fallbacks fill uses.
    for (int i : layout_.mapBoxes()) {
        QLineEdit* edit = mapBox(i);
        setup_ui::onFocusLost(edit, [edit] {
            if (Trim(edit->text()).isEmpty()) edit->setText(QStringLiteral("0"));
        });
    }
    QLineEdit* maxLines = box(QStringLiteral("txtMaxLines"));
    setup_ui::onFocusLost(maxLines, [maxLines] {
        if (Trim(maxLines->text()).isEmpty()) maxLines->setText(QStringLiteral("60"));
    });

    for (const char* array : {"optCompress", "optCR", "optDelete", "optZeroByte"}) {
        for (int i : {0, 1}) onSelected(option(array, i), markChanged);
    }
    // The name-order buttons; in the statement form they are members of the
    // format array, whose handler only marks the dialog changed for them.
    onSelected(option(layout_.lfmButton), markChanged);
    onSelected(option(layout_.fmlButton), markChanged);

    // Report methods 0 to 3 get handlers, and of the formats only the indexes listed in fillOrder.
    // For statements, optFormat indexes 6 and 7 are the name-order buttons wired above.
    for (int i = 0; i < 4; ++i) onSelected(option("optReports", i), [this, i] { optReports_Click(i); });
    for (const FormatOption& format : layout_.fillOrder)
        onSelected(option("optFormat", format.index), [this, i = format.index] { optFormat_Click(i); });
    for (int i : {0, 1}) {
        onSelected(option("optMarkLoc", i), [this, i] { optMarkLoc_Click(i); });
        // Index 1 of optMarkLoc puts the marker at the end. Index 1 of the items-per-file pair
        // allows more than one item per file.
        onSelected(option(layout_.itemsPerFile, i), [this, i] { optNumItems_Click(i); });
    }

    // Looks up a push button by name. The four buttons below are connected to their handlers, and
    // Cancel goes through reject.
    const auto button = [this](const char* name) { return setup_ui::control<QAbstractButton>(*this, latin(name)); };
    connect(button("cmdOK"), &QAbstractButton::clicked, this, &CaptureFileDialog::cmdOK_Click);
    connect(button("cmdCancel"), &QAbstractButton::clicked, this, &CaptureFileDialog::reject);
    connect(button("cmdBrowse"), &QAbstractButton::clicked, this, &CaptureFileDialog::cmdBrowse_Click);
    connect(button("cmdHelp"), &QAbstractButton::clicked, this, &CaptureFileDialog::cmdHelp_Click);
}

void CaptureFileDialog::setFilters()
{
    using namespace setup_ui;
    // Separator of the packed spool setting, which the spool boxes must not accept.
    const QString separator = latin(kSpoolFieldSeparator);
    // The capture file and the spool folder are paths: every file-name
    // character, case kept; the spool folder becomes a field of the packed
    // spool setting, so its separator is refused there.
    setKeyRule(box(QStringLiteral("txtSpoolFolder")), keys::allBut(separator));
    // Only the claims layout marks the dialog changed on every key of the file box; this comes on
    // top of its textChanged handler.
    if (layout_.everyFileKeyChanges) onEveryKey(fileBox(), [this] { changed_ = true; });
    // Key rule for the marker and key boxes: a typed letter is uppercased, and a character whose
    // uppercase form is the separator is refused.
    const auto upperButSeparator = [separator](QChar c) -> std::optional<QChar> {
        const auto upper = keys::upperCase()(c);
        if (upper && separator.contains(*upper)) return std::nullopt;
        return upper;
    };
    for (QLineEdit* edit : {markerBox(), box(QStringLiteral("txtIndexKey")), box(QStringLiteral("txtDataKey"))})
        setKeyRule(edit, upperButSeparator);
    // Offsets and Max Lines accept digits only.
    for (const char* name : {"txtIndexOffset", "txtDataOffset", "txtMaxLines"})
        setKeyRule(box(latin(name)), keys::only(latin(kDigits)));
    // Line-end codes and positions are digits separated by spaces, such as "13 10".
    setKeyRule(box(QStringLiteral("txtEOLChars")), keys::only(QStringLiteral(" ") + latin(kDigits)));
    for (int i : layout_.mapBoxes()) setKeyRule(mapBox(i), keys::only(QStringLiteral(" ") + latin(kDigits)));
}

void CaptureFileDialog::EnableLineMap(bool enable)
{
    for (QWidget* control : lineMapControls()) control->setEnabled(enable);
}

// NONE disables the line map; every other method enables it.
void CaptureFileDialog::optReports_Click(int index)
{
    changed_ = true;
    EnableLineMap(index != kNoneMethod);
}

void CaptureFileDialog::optFormat_Click(int index)
{
    // Compression and report options are enabled again first, so moving away from CONNEX frees
    // them.
    for (int i : {0, 1}) option("optCompress", i)->setEnabled(true);
    for (int i = 0; i < 4; ++i) option("optReports", i)->setEnabled(true);

    const bool spoolShown = index == layout_.kwzeltIndex;
    const QString keyword = layout_.keywordOf(index);
    const bool preparedOutside = keyword == QLatin1String("QDIMAGE") || keyword == QLatin1String("DXIMAGE");
    // CONNEX forces compression option 1 (stored as "0") and report method NONE, then locks both
    // groups. Checking NONE runs optReports_Click, which disables the line map.
    if (index == layout_.connexIndex) {
        option("optCompress", 1)->setChecked(true);
        for (int i : {0, 1}) option("optCompress", i)->setEnabled(false);
        option("optReports", kNoneMethod)->setChecked(true);
        for (int i = 0; i < 4; ++i) option("optReports", i)->setEnabled(false);
    }
    // Only the claims layout drives the prepare step. QDIMAGE passes true with the title "Prepare
    // Claims (QDIMAGE)"; IMAGE passes false with "Prepare Claims ()".
    if (layout_.drivesPreparePicture && ctx_.setPreparePicture) {
        ctx_.setPreparePicture(preparedOutside, QStringLiteral("Prepare Claims (")
                                                    + (preparedOutside ? keyword : QString()) + QLatin1Char(')'));
    }
    // QDIMAGE moves a claim file box that still holds the default path to the picker's batch file.
    if (keyword == QLatin1String("QDIMAGE")) followClaimPickerBatch();
    showSpoolGroup(spoolShown);
    // The spool boxes are refilled from the stored setting on every format change, so spool edits
    // not yet stored are replaced. Before Display sets service_, this does nothing.
    fillSpoolGroup();
    // Focus moves to the first spool box only when the dialog is on screen.
    if (spoolShown && isVisible()) box(QStringLiteral("txtIndexKey"))->setFocus();
    changed_ = true;
}

void CaptureFileDialog::optMarkLoc_Click(int index)
{
    changed_ = true;
    // A marker at the end (index 1) allows only one item per file. The message shows, then
    // items-per-file is forced to index 0. optNumItems_Click makes the reverse check.
    if (index == 1 && !option(layout_.itemsPerFile, 0)->isChecked()) {
        message(latin(layout_.endMarkerMessage));
        option(layout_.itemsPerFile, 0)->setChecked(true);
    }
}

void CaptureFileDialog::optNumItems_Click(int index)
{
    changed_ = true;
    // Choosing more than one item per file (index 1) while the marker is at the end is refused:
    // the message shows and the choice goes back to index 0.
    if (index == 1 && option("optMarkLoc", 1)->isChecked()) {
        message(layout_.invalidSelectionLines.join(QStringLiteral("\r\n")));
        option(layout_.itemsPerFile, 0)->setChecked(true);
    }
}

void CaptureFileDialog::message(const QString& text)
{
    // Shows a plain OK message under the program title.
    ctx_.prompter.message(text, platform::Buttons::Ok, platform::Icon::None, latin(kProgramTitle));
}

// ---------------------------------------------------------------- filling

QString CaptureFileDialog::setting(CService::Setting which) const { return service_->value(which); }

// Writes go straight to the service in use, which exists only during Display.
void CaptureFileDialog::setSetting(CService::Setting which, const QString& text) { service_->store(which, text); }

void CaptureFileDialog::Display(CService& service)
{
    // service_ is valid only for the length of this call. fillSpoolGroup and fillZeroByte read it.
    service_ = &service;
    fileBoxFollowedFormat_ = false;
    fill();
    setup_ui::centreOver(*this, ctx_.mainWindow);
    // fill() checks buttons and sets texts, which fires the change handlers. Their marks are
    // dropped here. The one kept is a file box moved to the claim picker's batch, so that OK
    // stores the move.
    changed_ = fileBoxFollowedFormat_;
    exec();
    // store runs after exec returns. reject clears changed_, so Cancel stores nothing.
    if (changed_) store();
    service_ = nullptr;
}

void CaptureFileDialog::fill()
{
    // Order matters. The file box is filled before selectFormat, so followClaimPickerBatch sees
    // the stored path. The report method is chosen before the format, so CONNEX can override it
    // with NONE.
    fillRows();
    selectReportMethod();
    const bool lfm = UCase(setting(layout_.nameFormat)) == QLatin1String("LFM");
    option(lfm ? layout_.lfmButton : layout_.fmlButton)->setChecked(true);
    fillCounts();
    // A stored "0" selects the second option of each pair. store writes the same mapping back; for
    // example, optCompress index 1 gives "0".
    option("optCR", UCase(setting(layout_.cleanCR)) == QLatin1String("0") ? 1 : 0)->setChecked(true);
    fillFileBox();
    option("optCompress", setting(layout_.compress) == QLatin1String("0") ? 1 : 0)->setChecked(true);
    option("optDelete", setting(layout_.deleteWhenDone) == QLatin1String("0") ? 1 : 0)->setChecked(true);
    selectFormat();
    fillZeroByte();
}

void CaptureFileDialog::fillRows()
{
    // Each row's "line,start,length" setting spreads over three boxes starting at row.firstBox. A
    // blank setting gives the row's defaults instead.
    for (const LineMapRow& row : layout_.rows) {
        const LineMapBoxes boxes = splitLineMapEntry(setting(row.setting), row.defaults);
        for (int k = 0; k < 3; ++k) mapBox(row.firstBox + k)->setText(boxes[size_t(k)]);
    }
}

void CaptureFileDialog::selectReportMethod()
{
    // A blank or unknown method selects index 0 (LIST). Index 1 matches the layout's secondMethod.
    const QString method = UCase(setting(layout_.repMethod));
    int index = 0;
    for (int i = 0; i < 4; ++i) {
        const char* keyword = i == 1 ? layout_.secondMethod : kMethodKeywords[i];
        if (method == QLatin1String(keyword)) index = i;
    }
    option("optReports", index)->setChecked(true);
    EnableLineMap(index != kNoneMethod);
}

void CaptureFileDialog::fillCounts()
{
    // Each count is trimmed, and a blank one shows its fallback: 63 lines per item, 0 to skip, 60
    // max lines.
    const auto fillCount = [](QLineEdit* edit, const QString& stored, const char* fallback) {
        edit->setText(Trim(stored));
        if (edit->text().isEmpty()) edit->setText(latin(fallback));
    };
    fillCount(mapBox(kLinesPerItemBox), setting(layout_.linesPerItem), "63");
    fillCount(mapBox(13), setting(layout_.linesToSkip), "0");
    fillCount(box(QStringLiteral("txtMaxLines")), setting(layout_.maxLines), "60");
}

QString CaptureFileDialog::defaultFilePath() const
{
    const QString name = latin(layout_.defaultFileName);
    // With an app data folder, the default is ZeltWin/<defaultFileName> under it; otherwise it is
    // that file in the program folder.
    return ctx_.appDataFolder.isEmpty()
               ? ctx_.programFolder.file(name)
               : platform::joinPath(platform::joinPath(ctx_.appDataFolder, QStringLiteral("ZeltWin")), name);
}

void CaptureFileDialog::fillFileBox()
{
    QLineEdit* edit = fileBox();
    edit->setText(setting(layout_.uploadPath));
    // A blank stored path shows the default instead of staying empty, and keepRoomForPath then
    // sizes the box to it.
    if (Trim(edit->text()).isEmpty()) edit->setText(defaultFilePath());
    setup_ui::keepRoomForPath(edit);
}

// QDECP leaves its batch as ECSFILE.TXT in the program folder, so a claim
// file box still holding the default would never find it. Also when the
// dialog opens on QDIMAGE: the moved box is then a change OK stores.
void CaptureFileDialog::followClaimPickerBatch()
{
    QLineEdit* edit = fileBox();
    const QString batch = ctx_.programFolder.file(latin(layout_.defaultFileName));
    // The box is left alone unless it holds the default path. Without an app data folder, the
    // default already is the batch file, so nothing moves.
    if (Trim(edit->text()) != defaultFilePath() || edit->text() == batch) return;
    edit->setText(batch);
    fileBoxFollowedFormat_ = true;
}

void CaptureFileDialog::selectFormat()
{
    const QString stored = UCase(setting(layout_.repFormat));
    int chosen = -1;
    for (const FormatOption& format : layout_.fillOrder) {
        if (stored == QLatin1String(format.keyword)) {
            chosen = format.index;
            break;
        }
    }
    const bool kwzelt = chosen == layout_.kwzeltIndex;
    if (!kwzelt) option("optFormat", chosen < 0 ? 0 : chosen)->setChecked(true);
    if (kwzelt) option("optFormat", layout_.kwzeltIndex)->setChecked(true);
    for (QWidget* control : spoolGroupInner()) control->setVisible(kwzelt);
}

void CaptureFileDialog::fillZeroByte()
{
    QWidget* frame = setup_ui::findControl(*this, indexed(layout_.fileFrames, 4));
    // For statements with AutoLogin not "0", option 1 is forced and file frame 4 is locked.
    // Otherwise a stored "1" selects option 0.
    if (layout_.zeroByteNeedsManualUpload && service_->AutoLogin() != QLatin1String("0")) {
        option("optZeroByte", 1)->setChecked(true);
        frame->setEnabled(false);
        return;
    }
    frame->setEnabled(true);
    option("optZeroByte", setting(layout_.zeroByte) == QLatin1String("1") ? 0 : 1)->setChecked(true);
}

void CaptureFileDialog::fillSpoolGroup()
{
    if (!service_) return;
    // Unpacks the packed spool setting into the boxes, with readSpoolSetting supplying defaults
    // for blank fields.
    const SpoolFields f = readSpoolSetting(setting(layout_.spoolFolder), defaultSpoolFolder(ctx_));
    box(QStringLiteral("txtSpoolFolder"))->setText(f.folder);
    setup_ui::keepRoomForPath(box(QStringLiteral("txtSpoolFolder")));
    box(QStringLiteral("txtIndexKey"))->setText(f.indexKey);
    box(QStringLiteral("txtIndexOffset"))->setText(f.indexOffset);
    box(QStringLiteral("txtDataKey"))->setText(f.dataKey);
    box(QStringLiteral("txtDataOffset"))->setText(f.dataOffset);
    markerBox()->setText(f.marker);
    // Stored quantity "0" selects index 1 (several per file); any other value selects index 0.
    option(layout_.itemsPerFile, setting(layout_.spoolQuantity) == QLatin1String("0") ? 1 : 0)->setChecked(true);
    option("optMarkLoc", f.markerAtEnd ? 1 : 0)->setChecked(true);
    box(QStringLiteral("txtEOLChars"))->setText(f.eolChars);
}

// ---------------------------------------------------------------- storing

SpoolFields CaptureFileDialog::spoolFieldsShown() const
{
    SpoolFields f;
    f.folder = box(QStringLiteral("txtSpoolFolder"))->text();
    f.indexKey = box(QStringLiteral("txtIndexKey"))->text();
    f.indexOffset = box(QStringLiteral("txtIndexOffset"))->text();
    f.dataKey = box(QStringLiteral("txtDataKey"))->text();
    f.dataOffset = box(QStringLiteral("txtDataOffset"))->text();
    f.marker = markerBox()->text();
    // The marker counts as at the end unless option 0, the beginning, is checked.
    f.markerAtEnd = !option("optMarkLoc", 0)->isChecked();
    f.eolChars = box(QStringLiteral("txtEOLChars"))->text();
    return f;
}

void CaptureFileDialog::store()
{
    // Writes every shown value back through setSetting.
    for (const LineMapRow& row : layout_.rows) {
        LineMapBoxes boxes;
        for (int k = 0; k < 3; ++k) boxes[size_t(k)] = mapBox(row.firstBox + k)->text();
        setSetting(row.setting, joinLineMapEntry(boxes));
    }
    // Defaults to LIST when no option is checked. Otherwise it takes the checked index's keyword,
    // with secondMethod at index 1.
    QString method = QStringLiteral("LIST");
    for (int i = 0; i < 4; ++i) {
        if (option("optReports", i)->isChecked()) method = latin(i == 1 ? layout_.secondMethod : kMethodKeywords[i]);
    }
    setSetting(layout_.repMethod, method);
    setSetting(layout_.nameFormat, option(layout_.lfmButton)->isChecked() ? QStringLiteral("LFM") : QStringLiteral("FML"));
    setSetting(layout_.linesPerItem, mapBox(kLinesPerItemBox)->text());
    setSetting(layout_.linesToSkip, mapBox(13)->text());
    setSetting(layout_.maxLines, box(QStringLiteral("txtMaxLines"))->text());
    setSetting(layout_.cleanCR, option("optCR", 0)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Dirty is set on every store, whichever values actually differ.
    service_->setDirty(true);
    setSetting(layout_.uploadPath, Trim(fileBox()->text()));
    setSetting(layout_.compress, option("optCompress", 1)->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    setSetting(layout_.deleteWhenDone, option("optDelete", 1)->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));

    // Buttons are tested in storeOrder and the first checked one wins; if none is checked, IMAGE
    // is stored.
    QString format = QStringLiteral("IMAGE");
    for (int index : layout_.storeOrder) {
        if (option("optFormat", index)->isChecked()) {
            format = layout_.keywordOf(index);
            break;
        }
    }
    setSetting(layout_.repFormat, format);
    // Spool fields and quantity are written only for KWZELT, so other formats leave the stored
    // ones untouched.
    if (format == QLatin1String("KWZELT")) {
        setSetting(layout_.spoolFolder, packSpoolSetting(spoolFieldsShown()));
        setSetting(layout_.spoolQuantity,
                   option(layout_.itemsPerFile, 0)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    setSetting(layout_.zeroByte, option("optZeroByte", 0)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---------------------------------------------------------------- buttons

void CaptureFileDialog::reject()
{
    // Clearing the flag keeps Display from storing after Cancel or a window close.
    changed_ = false;
    QDialog::reject();
}

// "Payer Name Start Pos", "Lines per Claim": a position box by its row
// label and, in the grid, its column heading.
QString CaptureFileDialog::mapBoxName(int index) const
{
    // Column headings of the three grid cells in each row.
    static const char* const kColumns[] = {"Line #", "Start Pos", "Length"};
    const bool inGrid = index < kLinesPerItemBox;
    // Grid cells share their row's label: index 4 reads the label at 3 (4 - 4 % 3) and adds "Start
    // Pos". Indexes 12 and 13 use their own label with no column.
    const auto* label = setup_ui::control<QLabel>(*this, indexed("lblMap", inGrid ? index - index % 3 : index));
    QString name = label ? label->text().trimmed() : QString();
    // A trailing colon on the label is dropped from the name.
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return inGrid ? name + QLatin1Char(' ') + latin(kColumns[index % 3]) : name;
}

bool CaptureFileDialog::textsStorable()
{
    // Pairs each box with the name a refusal message would cite.
    QList<setup_ui::StoredField> fields{{fileBox(), latin(layout_.browseTitle)},
                                        {box(QStringLiteral("txtMaxLines")), QStringLiteral("Max Lines to Print")}};
    // Digits are all a position box takes by typing; pasting bypasses that.
    for (int i : layout_.mapBoxes()) fields << setup_ui::StoredField{mapBox(i), mapBoxName(i)};
    // Spool boxes are checked only while fraKWZelt is shown.
    if (QWidget* spool = setup_ui::findControl(*this, QStringLiteral("fraKWZelt")); spool && !spool->isHidden()) {
        const auto* markerFrame = setup_ui::control<QGroupBox>(*this, indexed(layout_.fileFrames, 5));
        fields << setup_ui::StoredField{box(QStringLiteral("txtSpoolFolder")), QStringLiteral("Spool Folder")}
               << setup_ui::StoredField{box(QStringLiteral("txtIndexKey")), QStringLiteral("Index Key")}
               << setup_ui::StoredField{box(QStringLiteral("txtIndexOffset")), QStringLiteral("Index Offset")}
               << setup_ui::StoredField{box(QStringLiteral("txtDataKey")), QStringLiteral("Data Key")}
               << setup_ui::StoredField{box(QStringLiteral("txtDataOffset")), QStringLiteral("Data Offset")}
               << setup_ui::StoredField{markerBox(), markerFrame ? setup_ui::labelWords(markerFrame->title()) : QString()}
               << setup_ui::StoredField{box(QStringLiteral("txtEOLChars")), QStringLiteral("EOL Character(s)")};
    }
    return setup_ui::storableOrRefused(ctx_.prompter, QString::fromLatin1(kProgramTitle), fields);
}

void CaptureFileDialog::cmdOK_Click()
{
    // Blank position boxes become 0 before the checks, as they do when focus leaves.
    for (int i : layout_.mapBoxes()) {
        if (Trim(mapBox(i)->text()).isEmpty()) mapBox(i)->setText(QStringLiteral("0"));
    }
    // Both checks run before their results are combined, so each can show its message. The text
    // check runs only when something changed.
    const bool linesOk = linesPerItemAccepted();
    const bool fileOk = fileNameAccepted();
    if (linesOk && fileOk && (!changed_ || textsStorable())) accept();
}

bool CaptureFileDialog::linesPerItemAccepted()
{
    // Applies only to LIST (option 0).
    if (!option("optReports", 0)->isChecked()) return true;
    // A whole number, halves to even; kept as a floating value so that a
    // count beyond the 16-bit range compares instead of overflowing.
    const double linesPerItem = std::nearbyint(Val(mapBox(kLinesPerItemBox)->text()));
    for (const LineMapRow& row : layout_.rows) {
        if (Val(mapBox(row.firstBox)->text()) > linesPerItem) {
            message(latin(layout_.linesMessage));
            mapBox(kLinesPerItemBox)->setFocus();
            return false;
        }
    }
    return true;
}

bool CaptureFileDialog::fileNameAccepted()
{
    QLineEdit* edit = fileBox();
    QString name = edit->text();
    const QChar separator = QLatin1Char(platform::kSeparator);
    // Trailing separators are stripped and written back, so "/home/office/" becomes
    // "/home/office". A name made only of separators becomes empty.
    if (name.endsWith(separator)) {
        while (name.endsWith(separator)) name.chop(1);
        edit->setText(name);
    }
    // Blank names, names with wildcards and paths that are not existing folders pass. Only an
    // existing folder is refused.
    if (Trim(name).isEmpty() || platform::hasWildcard(name) || !isExistingFolder(name)) return true;
    message(latin(layout_.folderMessage));
    edit->setFocus();
    return false;
}

void CaptureFileDialog::cmdBrowse_Click()
{
    platform::FileDialogRequest request;
    request.title = latin(layout_.browseTitle);
    request.folder = QStringLiteral("/");
    request.filter = QStringLiteral("All files (*)");
    const auto picked = ctx_.prompter.openFile(request);
    // A cancelled or blank pick leaves the box and changed_ as they were.
    if (!picked || Trim(*picked).isEmpty()) return;
    fileBox()->setText(*picked);
    changed_ = true;
}

void CaptureFileDialog::cmdHelp_Click()
{
    // Help lines are joined with carriage returns into one message.
    ctx_.prompter.message(layout_.helpLines.join(QLatin1Char('\r')), platform::Buttons::Ok, platform::Icon::Information,
                          latin(layout_.helpTitle));
}

} // namespace zeltwin
