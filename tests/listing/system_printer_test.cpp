/*
 * Tests the PDF-only system printer, which makes each finished document its own PDF file in the
 * given folder when no printer is chosen. The first test prints more than one page and a landscape
 * job, then checks that both files exist and start with "%PDF-". The second test prints on a 16
 * KiB disk and expects a PDF cut short by the full disk to be a failure: an error is reported, no
 * sent notice is given and no file is left behind.
 */
#include "platform/printer.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(SystemPrinter, WithoutAPrinterEachDocumentBecomesAPdfFile)
{
    testing_support::TempFolder dir;
    auto printer = platform::SystemPrinter::pdfOnly(dir.file("printouts"));
    EXPECT_TRUE(printer->currentPrinter().isEmpty());
    // Ending a document with nothing printed still succeeds, and lastPdfFile stays empty, so an
    // empty job makes no file.
    EXPECT_TRUE(printer->endDocument()); // nothing printed, nothing sent
    EXPECT_TRUE(printer->lastPdfFile().isEmpty());

    printer->setFont({"Courier New", 12.0, false});
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(printer->printLine(QString("line %1").arg(i)));
    ASSERT_TRUE(printer->newPage());
    ASSERT_TRUE(printer->printLine("after the break"));
    ASSERT_TRUE(printer->endDocument());
    const QString first = printer->lastPdfFile();

    printer->setOrientation(platform::PageOrientation::Landscape);
    ASSERT_TRUE(printer->printLine("second job"));
    ASSERT_TRUE(printer->endDocument());
    // Each endDocument names a new file, so the second job does not overwrite the first.
    EXPECT_NE(printer->lastPdfFile(), first);

    for (const QString& pdf : {first, printer->lastPdfFile()}) {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(f.read(5) == "%PDF-");
    }
}

TEST(SystemPrinter, APdfCutShortByAFullDiskIsAFailure)
{
    testing_support::SmallDisk disk(16 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);

    auto printer = platform::SystemPrinter::pdfOnly(disk.path());
    QStringList sent;
    printer->setSentNotice([&](const QString& where, bool) { sent << where; });
    bool printed = true;
    for (int i = 0; i < 400 && printed; ++i)
        printed = printer->printLine(QString("line %1 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ").arg(i));
    // The loop stops at the first line that fails; `&&` calls endDocument only if every line was
    // taken, so the write must fail in one place or the other.
    EXPECT_FALSE(printed && printer->endDocument());
    EXPECT_TRUE(printer->lastError().contains("could not be written")) << printer->lastError().toStdString();
    EXPECT_TRUE(sent.isEmpty());
    // The cut-short file is removed instead of being left half written.
    EXPECT_FALSE(QFile::exists(printer->lastPdfFile()));
}
