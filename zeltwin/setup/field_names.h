#pragma once
// The names a screen reader says for the fields of the setup dialogs: each
// field is named after its label, and fields that share one label (a row
// of a grid, a repeated entry) add what tells them apart.

#include <QString>

class QWidget;

namespace zeltwin::setup_ui {

// The words of a label as a field's name: no access-key marker, no
// trailing colon.
QString labelWords(QString text);

// Names every field that is a label's buddy after that label, and every
// frame after its title, unless it has a name already; drop-down lists are
// then named by their names, not by their entries. Call once the form is
// built.
void nameFieldsAfterLabels(QWidget& dialog);

// The claim and statement dialogs: the line-map grid (row label, then the
// column heading) and the spool grid (row, then column), then the rest by
// their labels.
void nameCaptureFields(QWidget& dialog);

} // namespace zeltwin::setup_ui
