#pragma once
// One program folder with its settings, state and the recording fakes the
// listings print through.

#include "support/fake_launcher.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/recording_printer.h"
#include "support/temp_folder.h"
#include "zeltwin/listing/listing_services.h"

#include <QStringList>
#include <ostream>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace listing_tests {

class ListingFixture {
public:
    ListingFixture();

    testing_support::TempFolder folder;
    CService settings;
    ProgramState state;
    testing_support::RecordingPrinter printer;
    testing_support::FakePrompter prompter;
    platform::FakeClock clock;
    testing_support::FakeLauncher launcher;
    // A copy of the file handed to each program started, taken at the start
    // because the listing file is deleted after the hand-off.
    std::vector<QByteArray> handedOffFiles;
    int hangUps = 0;
    std::vector<bool> busyCalls;
    QStringList terminalLines;
    zeltwin::listing::ListingServices services;

    // An executable doscopy.bat in the program folder, and a port to use.
    void installPortBatch(const QString& port = QStringLiteral("LPT1"));

    // The single document printed (asserting there is exactly one).
    QStringList printedLines() const;
    QString listingFile() const { return folder.file(QStringLiteral("RListing.TXT")); }
    // Lines of the text handed to the batch file (split at CR LF).
    QList<QByteArray> handedOffLines(size_t start = 0) const;
};

// Text joined with CR LF line ends, as the practice's programs write it.
QByteArray crlf(const QStringList& lines);

// One listing row as printed: name (at most 23 characters) in column 1,
// payer in 25, date in 57, amount ending in column 75; trailing blanks cut.
std::string listingRow(const QString& name, const QString& payer, const QString& date, const QString& amount);

QString blanks(int n);

// A claim page image of 60 lines with the fields at the default positions
// (payer 1,49,30; patient 9,2,25; date 43,2,8; amount 55,77,8).
QStringList claimPage(const QString& payer, const QString& patient, const QString& date, const QString& amount);

} // namespace listing_tests
