/*
 * Sets the accessible names screen readers say for the setup dialogs' fields, taking the words
 * from the dialogs' labels. labelWords cleans a label's text; nameCaptureFields first gives the
 * line-map and spool boxes combined row-and-column names, then calls nameFieldsAfterLabels, which
 * fills only names still empty, so the grid names set earlier are kept.
 */
#include "field_names.h"

#include "zeltwin/shell/accessible_roles.h"

#include <QGroupBox>
#include <QLabel>
#include <QString>

namespace zeltwin::setup_ui {
namespace {

QString labelText(const QWidget& dialog, const char* name)
{
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label gives an empty string, which nameCaptureFields uses to skip a row.
    return label ? labelWords(label->text()) : QString();
}

void nameIfPresent(const QWidget& dialog, const QString& fieldName, const QString& name)
{
    auto* field = dialog.findChild<QWidget*>(fieldName);
    // An empty name is never set, leaving the field for the later pass by its own label.
    if (field && !name.isEmpty()) field->setAccessibleName(name);
}

} // namespace

QString labelWords(QString text)
{
    // Every '&' goes, then a trailing colon after trimming, then blanks that stood before the
    // colon; "&Length :" becomes "Length".
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

void nameFieldsAfterLabels(QWidget& dialog)
{
    installAccessibleRoles();
    // A frame is named by its own title; left to the toolkit, a frame inside
    // another takes the outer one's title.
    for (QGroupBox* frame : dialog.findChildren<QGroupBox*>())
        if (frame->accessibleName().isEmpty()) frame->setAccessibleName(labelWords(frame->title()));
    // A label without a buddy names nothing; a field already named, as by the grid passes, keeps
    // its name.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        QWidget* field = label->buddy();
        if (field && field->accessibleName().isEmpty()) field->setAccessibleName(labelWords(label->text()));
    }
}

void nameCaptureFields(QWidget& dialog)
{
    const QString columns[] = {labelText(dialog, "lblLineNo"), labelText(dialog, "lblStartPos"),
                               labelText(dialog, "lblLength")};
    // Rows of three boxes start at txtMap_0, 3, 6 and 9, each with its label.
    for (int row = 0; row < 12; row += 3) {
        // Row labels lblMap_0, 3, 6 and 9 match each row's first box; txtMap_4 is named lblMap_3's
        // words, ", ", then lblStartPos's words.
        const QString rowName = labelText(dialog, QStringLiteral("lblMap_%1").arg(row).toLatin1().constData());
        if (rowName.isEmpty()) continue;
        for (int column = 0; column < 3; ++column)
            nameIfPresent(dialog, QStringLiteral("txtMap_%1").arg(row + column),
                          rowName + QStringLiteral(", ") + columns[column]);
    }
    // Each spool box takes its row label's words, a space, then its column label's words: Label6
    // and Label5 head the rows, Label3 and Label4 the columns.
    const struct {
        const char* field;
        const char* row;
        const char* column;
    } spoolGrid[] = {{"txtIndexKey", "Label6", "Label3"},
                     {"txtIndexOffset", "Label6", "Label4"},
                     {"txtDataKey", "Label5", "Label3"},
                     {"txtDataOffset", "Label5", "Label4"}};
    for (const auto& cell : spoolGrid)
        nameIfPresent(dialog, QString::fromLatin1(cell.field),
                      labelText(dialog, cell.row) + QLatin1Char(' ') + labelText(dialog, cell.column));
    // Runs last so it fills only what the grid passes left unnamed.
    nameFieldsAfterLabels(dialog);
}

} // namespace zeltwin::setup_ui
