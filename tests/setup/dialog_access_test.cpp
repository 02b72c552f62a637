// What a keyboard or a screen reader gets of every setup dialog: each field
// is named after its label, no two alike; within an option group no two
// options share an access key; on every tab page each control is reached by
// a key of its own (the rule is told in support/access_keys.h), and OK and
// Cancel take the same keys in every dialog.

#include "setup_fixture.h"
#include "support/access_keys.h"
#include "support/accessible_names.h"
#include "zeltwin/setup/frm_reg_read.h"
#include "zeltwin/shell/registry_helpers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <map>
#include <vector>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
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

QString accessibleName(QWidget* w) { return testing_support::heardName(w); }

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

class DialogAccess : public SetupFixture {
protected:
    // Shows each setup dialog in turn as the Setup menu opens it; `check`
    // gets it while it is on screen.
    void onEveryDialog(const std::function<void(QDialog&, const char* name)>& check)
    {
        const struct {
            const char* name;
            void (zeltwin::SetupDialogs::*display)(CService&);
        } all[] = {
            {"Setup Office", &zeltwin::SetupDialogs::DisplayOffice},
            {"Setup Modem", &zeltwin::SetupDialogs::DisplayProperties},
            {"Setup Printer", &zeltwin::SetupDialogs::DisplayPrint},
            {"Setup Claims", &zeltwin::SetupDialogs::DisplayClaimFile},
            {"Setup Statements", &zeltwin::SetupDialogs::DisplayStatementFile},
        };
        for (const auto& dialog : all) {
            whileShown([&] { (dialogs().*dialog.display)(service); }, [&](QDialog& d) { check(d, dialog.name); },
                       true);
        }
    }
};

TEST_F(DialogAccess, FieldsAreNamedByTheirLabelsAndOptionsHaveTheirOwnKeys)
{
    service.setAccount(QStringLiteral("XYZ"));
    service.setLoginName(QStringLiteral("office"));
    service.setPassword(QStringLiteral("secret"));
    telephony.devices = {QStringLiteral("/dev/ttyS0")};
    telephony.locationNames = {QStringLiteral("Office")};
    onEveryDialog([](QDialog& d, const char* name) {
        expectFieldsNamedByTheirLabels(d, name);
        expectAccessKeysUniqueInEachGroup(d, name);
    });
}

// The rule's checker finds each kind of fault in a small window of its own,
// and passes what the rule allows.
TEST(AccessKeyRule, FindsEachKindOfFaultAndPassesWhatIsAllowed)
{
    struct Case {
        const char* what;
        std::function<void(QWidget&)> build;
        int problems;
    };
    const auto button = [](QWidget& parent, const char* text) { new QPushButton(QString::fromLatin1(text), &parent); };
    const auto option = [](QWidget& parent, const char* text) { new QRadioButton(QString::fromLatin1(text), &parent); };
    const auto tabs = [](QWidget& window, std::initializer_list<const char*> titles) {
        auto* tabWidget = new QTabWidget(&window);
        QList<QWidget*> pages;
        for (const char* title : titles) {
            pages << new QWidget;
            tabWidget->addTab(pages.last(), QString::fromLatin1(title));
        }
        return pages;
    };
    const Case cases[] = {
        {"two buttons, two keys", [&](QWidget& w) { button(w, "&OK"); button(w, "&Cancel"); }, 0},
        {"an option and a button on C", [&](QWidget& w) { option(w, "&Connex"); button(w, "&Cancel"); }, 1},
        {"a button without a key", [&](QWidget& w) { button(w, "Perform Update"); }, 1},
        {"a page's key against a button outside",
         [&](QWidget& w) { button(w, "&OK"); button(*tabs(w, {"&Reports", "&File"})[1], "N&o"); }, 1},
        {"the same key on two pages",
         [&](QWidget& w) {
             const auto pages = tabs(w, {"&Reports", "&File"});
             option(*pages[0], "&Yes"); option(*pages[1], "&Yes");
         },
         0},
        {"a tab without a key", [&](QWidget& w) { tabs(w, {"&Reports", "File"}); }, 1},
        {"options reached by their frame's key",
         [&](QWidget& w) {
             auto* frame = new QGroupBox(QStringLiteral("Compr&ess"), &w);
             option(*frame, "Yes"); option(*frame, "No");
         },
         0},
        {"options in a frame without a key",
         [&](QWidget& w) {
             auto* frame = new QGroupBox(QStringLiteral("Compress"), &w);
             option(*frame, "Yes"); option(*frame, "No");
         },
         2},
        {"a label's key that leads nowhere", [&](QWidget& w) { new QLabel(QStringLiteral("&Name:"), &w); }, 1},
        {"a menu title against a button",
         [&](QWidget& w) {
             auto* bar = new QMenuBar(&w);
             bar->addMenu(QStringLiteral("&File"));
             button(w, "&Find");
         },
         1},
    };
    for (const Case& c : cases) {
        QWidget window;
        c.build(window);
        const QStringList problems = testing_support::accessKeyProblems(window);
        EXPECT_EQ(problems.size(), c.problems) << c.what << ": " << problems.join(QStringLiteral("; ")).toStdString();
    }
    QMenuBar bar;
    QMenu* tools = bar.addMenu(QStringLiteral("&Tools"));
    tools->addAction(QStringLiteral("Send &Claims"));
    tools->addAction(QStringLiteral("&Contact Zelt"));
    tools->addSeparator();
    tools->addAction(QStringLiteral("Run in Debug Mode"));
    tools->addMenu(QStringLiteral("&Re-print"))->addAction(QStringLiteral("Claim"));
    bar.addAction(QStringLiteral("Perform &Update"));
    EXPECT_EQ(testing_support::menuAccessKeyProblems(bar).size(), 3)
        << testing_support::menuAccessKeyProblems(bar).join(QStringLiteral("; ")).toStdString();
}

TEST_F(DialogAccess, EveryTabOfEveryDialogReachesItsControlsByKeysOfTheirOwn)
{
    telephony.devices = {QStringLiteral("/dev/ttyS0")};
    telephony.locationNames = {QStringLiteral("Office")};
    onEveryDialog([](QDialog& d, const char* name) {
        EXPECT_EQ(testing_support::accessKeyProblems(d).join(QLatin1Char('\n')).toStdString(), "") << name;
        // Alt+O is OK and Alt+C is Cancel wherever the office meets them.
        EXPECT_EQ(child<QPushButton>(d, QStringLiteral("cmdOK"))->text(), QStringLiteral("&OK")) << name;
        EXPECT_EQ(child<QPushButton>(d, QStringLiteral("cmdCancel"))->text(), QStringLiteral("&Cancel")) << name;
    });
    platform::RegistryStore store{folder.file(QStringLiteral("registry.ini"))};
    zeltwin::FrmRegRead* tool = dialogs().ShowRegistryTool(&store);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(testing_support::accessKeyProblems(*tool).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(testing_support::menuAccessKeyProblems(*tool->menuBar()).join(QLatin1Char('\n')).toStdString(), "");
    tool->close();
}

// A screen reader on every setup dialog and the registry tool: each window
// announced as such, each control the keyboard reaches named by its label,
// and the names the office could not tell apart before.
TEST_F(DialogAccess, AScreenReaderHearsEveryControlByItsLabel)
{
    telephony.devices = {QStringLiteral("/dev/ttyS0")};
    telephony.locationNames = {QStringLiteral("Default Location")};
    telephony.currentLocation = 0;
    service.setDialAttempts(QStringLiteral("5"));
    // The spool group is shown, and so heard, with its format.
    service.setRepFormat(QStringLiteral("KWZELT"));
    service.setStateRepFormat(QStringLiteral("KWZELT"));
    // What a reader says for the controls it used to name by their values
    // or by another frame's title, and a few more.
    const std::map<std::string, std::vector<std::pair<const char*, const char*>>> heard = {
        {"Setup Office", {{"fraUploadMethod", "Upload Method"}, {"fraWebSettings", "Web Settings"}, {"txtOffice", "Site ID"}}},
        {"Setup Modem",
         {{"cmbModem", "Dial Attempts"},
          {"cboDevice", "Connect Using"},
          {"cboLocation", "From Location"},
          {"cmdConfigDev", "Configure device"},
          {"cmdConfigLoc", "Configure dialing location"},
          {"txtPhone", "Telephone Number"}}},
        {"Setup Printer", {{"cmbPrinter", "Printer"}}},
        {"Setup Claims", {{"fraClaimFile_5", "Claim Marker String"}, {"optCompress_0", "Yes"}, {"txtIndexKey", "Index Key"}}},
        {"Setup Statements", {{"fraStatementFile_4", "Replace with 0-byte File"}}},
    };
    onEveryDialog([&heard](QDialog& d, const char* name) {
        EXPECT_EQ(testing_support::accessibleNameProblems(d).join(QLatin1Char('\n')).toStdString(), "") << name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&d)->role(), QAccessible::Dialog) << name;
        for (const auto& [control, expected] : heard.at(name))
            EXPECT_EQ(testing_support::heardName(child<QWidget>(d, QString::fromLatin1(control))).toStdString(), expected)
                << name;
    });
    platform::RegistryStore store{folder.file(QStringLiteral("registry.ini"))};
    zeltwin::FrmRegRead* tool = dialogs().ShowRegistryTool(&store);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(testing_support::accessibleNameProblems(*tool).join(QLatin1Char('\n')).toStdString(), "");
    tool->close();
}

// A choice inside a frame inside another is heard with its own frame's
// title, not the outer one's.
TEST_F(DialogAccess, UploadMethodOptionsAreHeardWithTheirOwnFrame)
{
    whileShown([this] { dialogs().DisplayOffice(service); }, [](QDialog& d) {
        for (const char* option : {"optAuto_0", "optAuto_1"}) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child<QWidget>(d, QString::fromLatin1(option)));
            QStringList labels;
            for (const auto& [label, relation] : face->relations(QAccessible::Label))
                labels << label->text(QAccessible::Name);
            EXPECT_EQ(labels.join(QLatin1Char('|')).toStdString(), "Upload Method") << option;
        }
    }, true);
}

} // namespace
