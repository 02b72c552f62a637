// The registry tool over a registry file in a temporary folder.
#include "setup_fixture.h"
#include "zeltwin/setup/frm_reg_read.h"
#include "zeltwin/shell/registry_helpers.h"

#include <QAction>
#include <QPushButton>

using namespace setup_test;

namespace {

// box reads Text1_<index>: 0 is the key, 1 the value name, 2 the value and 3 the status line.
class RegistryTool : public SetupFixture {
protected:
    platform::RegistryStore store{folder.file(QStringLiteral("registry.ini"))};
    QString box(const QWidget& tool, int index) const
    {
        return child<QLineEdit>(tool, QStringLiteral("Text1_%1").arg(index))->text();
    }
};

// The tool opens non-modal with demonstration text; reading a value that is not in the store
// empties the value box.
TEST_F(RegistryTool, LoadingWithoutTheValueKeepsTheDemonstrationText)
{
    zeltwin::FrmRegRead* tool = dialogs().ShowRegistryTool(&store);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->objectName(), QStringLiteral("frmRegRead"));
    EXPECT_EQ(tool->windowTitle(), QStringLiteral("Demo - RegRead and RegWrite"));
    EXPECT_FALSE(tool->isModal());
    EXPECT_EQ(box(*tool, 1), QStringLiteral("Name"));
    EXPECT_EQ(box(*tool, 2), QStringLiteral("SomeValue"));
    EXPECT_EQ(box(*tool, 3), QStringLiteral(" No value returned."));
    click(*tool, "Command1_0");
    EXPECT_EQ(box(*tool, 2), QString()) << "a read empties the value box";
    // While the tool is open, a second call returns the same window instead of a new one.
    EXPECT_EQ(dialogs().ShowRegistryTool(&store), tool) << "one tool at a time";
    tool->close();
}

// The key and the value are trimmed before the write: they are typed with blanks at both ends and
// stored without them.
TEST_F(RegistryTool, WritesReadsAndDeletesThroughTheHelpers)
{
    zeltwin::FrmRegRead* tool = dialogs().ShowRegistryTool(&store);
    auto* key = child<QLineEdit>(*tool, QStringLiteral("Text1_0"));
    auto* value = child<QLineEdit>(*tool, QStringLiteral("Text1_2"));
    key->setText(QStringLiteral("  Software\\Connex  "));
    child<QLineEdit>(*tool, QStringLiteral("Text1_1"))->setText(QStringLiteral("PDF_Path"));
    value->setText(QStringLiteral("  /srv/pdf  "));
    click(*tool, "Command1_1");
    EXPECT_EQ(box(*tool, 3), QStringLiteral(" Value successfully written."));
    EXPECT_EQ(zeltwin::RegRead(store, QStringLiteral("Software\\Connex"), QStringLiteral("PDF_Path")),
              QStringLiteral("/srv/pdf"));
    value->clear();
    // The value box is cleared first, so the text it shows afterwards can only come from the read.
    click(*tool, "Command1_0");
    EXPECT_EQ(box(*tool, 2), QStringLiteral("/srv/pdf"));
    EXPECT_EQ(box(*tool, 3), QStringLiteral(" Value successfully returned."));
    value->setText(QStringLiteral("   "));
    click(*tool, "Command1_1");
    // A blank value deletes the stored one, and the tool reports this as a successful write.
    EXPECT_EQ(box(*tool, 3), QStringLiteral(" Value successfully written.")) << "a blank value deletes";
    click(*tool, "Command1_1");
    // Now there is nothing left to delete, so RegWrite answers false and the status says so.
    EXPECT_EQ(box(*tool, 3), QStringLiteral(" Value not written, RegWrite returned False."));
    tool->close();
}

// The first help item shows five paragraphs joined by "\r\r"; the second shows an about box whose
// title comes from the context's productName. File item 0 hides the tool.
TEST_F(RegistryTool, HelpBoxes)
{
    zeltwin::FrmRegRead* tool = dialogs().ShowRegistryTool(&store);
    tool->findChild<QAction*>(QStringLiteral("mnuHelpItem_0"))->trigger();
    tool->findChild<QAction*>(QStringLiteral("mnuHelpItem_1"))->trigger();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral(" RegRead Instructions"));
    EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Information);
    const QStringList paragraphs = prompter.messages[0].text.split(QStringLiteral("\r\r"));
    ASSERT_EQ(paragraphs.size(), 5);
    EXPECT_EQ(paragraphs[0], QStringLiteral("RegRead demonstrates reading and writing to the registry. "));
    EXPECT_EQ(paragraphs[4], QStringLiteral("RegRead only supports string parameter values. RegRead does support reading "
                                            "from alternate keys, for example: 'HKEY_LOCAL_MACHINE'. You can find "
                                            "additional documentation in module modVkRegistry."));
    EXPECT_EQ(prompter.messages[1].title, QStringLiteral("ZeltWin V9.00 About "));
    tool->findChild<QAction*>(QStringLiteral("mnuFileItem_0"))->trigger();
    EXPECT_FALSE(tool->isVisible());
}

} // namespace
