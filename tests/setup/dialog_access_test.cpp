// What a keyboard or a screen reader gets of every setup dialog: each field
// is named after its label, no two alike; within an option group no two
// options share an access key.

#include "setup_fixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace setup_test;

namespace {

// A label's words as a name: without its access-key marker and the
// trailing colon.
QString labelWords(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

QStringList labelTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!labelWords(label->text()).isEmpty()) texts << labelWords(label->text());
    // A frame's title labels what it holds.
    for (const QGroupBox* frame : dialog.findChildren<QGroupBox*>())
        if (!labelWords(frame->title()).isEmpty()) texts << labelWords(frame->title());
    return texts;
}

bool isField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w)
           || qobject_cast<const QTextEdit*>(w);
}

QString accessibleName(QWidget* w)
{
    // Qt on Linux reports a list box's value as its name and leaves the
    // name to the field's own property and its label relation.
    if (qobject_cast<QComboBox*>(w)) return w->accessibleName();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every field (a combo box's own line edit aside) has a name that starts
// with the words of one of the dialog's labels, and no two share a name.
void expectFieldsNamedByTheirLabels(QDialog& d, const char* dialog)
{
    const QStringList labels = labelTexts(d);
    QMap<QString, QString> owners; // name -> object name
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (!isField(w) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        const QString name = accessibleName(w);
        const std::string where = std::string(dialog) + " " + w->objectName().toStdString();
        EXPECT_FALSE(name.trimmed().isEmpty()) << where << " has no name";
        const bool fromLabel = std::any_of(labels.begin(), labels.end(),
                                           [&](const QString& l) { return name.startsWith(l); });
        EXPECT_TRUE(fromLabel) << where << " is named \"" << name.toStdString() << "\", after no label";
        EXPECT_FALSE(owners.contains(name))
            << where << " shares the name \"" << name.toStdString() << "\" with " << owners.value(name).toStdString();
        owners.insert(name, w->objectName());
    }
}

// Options that exclude each other: those of one button group, or the
// auto-exclusive ones of one parent.
QList<QList<QAbstractButton*>> optionGroups(QDialog& d)
{
    QMap<QObject*, QList<QAbstractButton*>> byGroup;
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
        if (!b->isCheckable()) continue;
        if (b->group())
            byGroup[static_cast<QObject*>(b->group())] << b;
        else if (b->autoExclusive())
            byGroup[b->parentWidget()] << b;
    }
    return byGroup.values();
}

void expectAccessKeysUniqueInEachGroup(QDialog& d, const char* dialog)
{
    for (const auto& group : optionGroups(d)) {
        QMap<int, QString> owners; // key -> caption
        for (QAbstractButton* b : group) {
            const QKeySequence key = QKeySequence::mnemonic(b->text());
            if (key.isEmpty()) continue;
            EXPECT_FALSE(owners.contains(key[0].toCombined()))
                << dialog << ": \"" << b->text().toStdString() << "\" and \""
                << owners.value(key[0].toCombined()).toStdString() << "\" share an access key";
            owners.insert(key[0].toCombined(), b->text());
        }
    }
}

class DialogAccess : public SetupFixture {};

TEST_F(DialogAccess, FieldsAreNamedByTheirLabelsAndOptionsHaveTheirOwnKeys)
{
    service.setAccount(QStringLiteral("XYZ"));
    service.setLoginName(QStringLiteral("office"));
    service.setPassword(QStringLiteral("secret"));
    telephony.devices = {QStringLiteral("/dev/ttyS0")};
    telephony.locationNames = {QStringLiteral("Office")};
    const struct {
        const char* name;
        std::function<void()> show;
    } dialogsToCheck[] = {
        {"Setup Office", [this] { dialogs().DisplayOffice(service); }},
        {"Setup Modem", [this] { dialogs().DisplayProperties(service); }},
        {"Setup Printer", [this] { dialogs().DisplayPrint(service); }},
        {"Setup Claims", [this] { dialogs().DisplayClaimFile(service); }},
        {"Setup Statements", [this] { dialogs().DisplayStatementFile(service); }},
    };
    for (const auto& dialog : dialogsToCheck) {
        whileShown(dialog.show, [&](QDialog& d) {
            expectFieldsNamedByTheirLabels(d, dialog.name);
            expectAccessKeysUniqueInEachGroup(d, dialog.name);
        }, true);
    }
}

} // namespace
