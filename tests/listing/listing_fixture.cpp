/*
 * Builds one program folder in a temporary directory with listing settings, program state and
 * recording fakes, then wires them into the ListingServices that listings take. The constructor
 * seeds the claim and statement settings. The free helpers build input and expected text: claim
 * page images, CR LF files and listing rows laid out by column.
 */
#include "listing_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace listing_tests {

// Members initialise in declaration order, so settings and services are built after folder and the
// fakes they refer to. The callbacks count hang-ups, record each busy state and keep the trimmed
// terminal lines.
ListingFixture::ListingFixture()
    : settings(folder.path()),
      services{settings, state, printer, prompter, clock, launcher, platform::ProgramFolder(folder.path()),
               [this] { ++hangUps; }, [this](bool on) { busyCalls.push_back(on); },
               [this](const QString& text) { terminalLines.append(text.trimmed()); }}
{
    // The file is copied when the program starts because the channel deletes it after the
    // hand-off. An unreadable file still pushes an empty entry, so handedOffFiles[i] stays paired
    // with launcher.starts[i].
    launcher.onStart = [this](const testing_support::FakeLauncher::Start& start) {
        QByteArray contents;
        QFile file(start.arguments.value(0));
        if (file.open(QIODevice::ReadOnly)) contents = file.readAll();
        handedOffFiles.push_back(contents);
    };
    settings.setAccount("ABC");
    settings.setPrinter("Front Desk");
    settings.setLinesPerClaim("60");
    settings.setLinesToSkip("0");
    settings.setPatNameFormat("LFM");
    settings.setPayerName("1,49,30");
    settings.setPatientName("9,2,25");
    settings.setDateOfService("43,2,8");
    settings.setClaimTotal("55,77,8");
    settings.setMaxLinesToPrint("56");
    settings.setLinesPerState("66");
    settings.setStateLinesToSkip("0");
    settings.setStatePatNameFormat("FML");
    settings.setStatePatientName("6,3,25");
    settings.setStateDateOfService("35,52,6");
    settings.setStateTotal("57,68,8");
    settings.setStateMaxLinesToPrint("56");
    settings.setRepMethod("LIST");
    settings.setRepFormat("IMAGE");
    settings.setStateRepMethod("LIST");
    settings.setStateRepFormat("IMAGE");
    settings.setDownloadPath(folder.file("Reports"));
    settings.setUploadPath(folder.file("claims.txt"));
    settings.setStateUploadPath(folder.file("states.txt"));
    settings.setCleanCR("0");
    settings.setStateCleanCR("0");
    settings.setZeroByte("0");
    settings.setStateZeroByte("0");
    settings.setClaimDelete("0");
    settings.setStateDelete("0");
    state.BackupFolder = folder.file("Backup");
    state.PrintReportsAllowed = true;
}

// The script does nothing but exit with status 0; the owner execute bit is added so it can be
// started.
void ListingFixture::installPortBatch(const QString& port)
{
    const QString batch = folder.write("doscopy.bat", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(batch, QFile::permissions(batch) | QFileDevice::ExeOwner);
    settings.setPrinterPort(port);
}

// The count check is non-fatal, so with no document an empty list is returned and the calling test
// goes on to report its own mismatches.
QStringList ListingFixture::printedLines() const
{
    EXPECT_EQ(printer.documents.size(), 1u);
    return printer.documents.empty() ? QStringList() : printer.documents.front().allLines();
}

// Reads the copy taken at hand-off time, not the listing file, which is gone by then. A start
// index past the recorded starts fails the check and yields an empty list.
QList<QByteArray> ListingFixture::handedOffLines(size_t start) const
{
    EXPECT_GT(launcher.starts.size(), start);
    if (launcher.starts.size() <= start) return {};
    return handedOffFiles.at(start).split('\n');
}

std::string listingRow(const QString& name, const QString& payer, const QString& date, const QString& amount)
{
    // Example: amount "100" is written from index 72, filling columns 73 to 75. A name of 30
    // letters keeps only its first 23.
    QString r = QString(80, ' ');
    r.replace(0, name.left(23).size(), name.left(23));
    r.replace(24, payer.size(), payer);
    r.replace(56, date.size(), date);
    r.replace(75 - amount.size(), amount.size(), amount);
    while (r.endsWith(' ')) r.chop(1);
    return r.toStdString();
}

QString blanks(int n) { return QString(n, ' '); }

// Every line, the last included, gets CR LF, and characters outside Latin-1 go through Qt's
// Latin-1 conversion. An empty list gives an empty array.
QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) out += line.toLatin1() + "\r\n";
    return out;
}

namespace {

// Columns count from 1: at(1, x) is x itself and at(49, x) puts 48 blanks before it.
QString at(int column, const QString& text) { return QString(column - 1, QLatin1Char(' ')) + text; }

} // namespace

QStringList claimPage(const QString& payer, const QString& patient, const QString& date, const QString& amount)
{
    QStringList page;
    // All 60 lines start empty, so every line without a field stays blank in the image.
    for (int i = 0; i < 60; ++i) page << QString();
    page[0] = at(49, payer);
    page[8] = at(2, patient);
    page[42] = at(2, date);
    // The amount is padded on the left to 8 characters and begins at column 72, so it ends in
    // column 79.
    page[54] = at(72, amount.rightJustified(8));
    return page;
}

} // namespace listing_tests
