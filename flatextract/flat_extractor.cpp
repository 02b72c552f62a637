#include "flat_extractor.h"

#include "claim_fill.h"
#include "claim_list.h"
#include "data_folder.h"
#include "practice_data.h"
#include "selection_file.h"

#include "common/claim_scrambler.h"
#include "common/extract_dates.h"
#include "common/report_line.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>

namespace flat {
namespace {

// The file `name` of `folder` whatever the case of its name, or the name
// as given when there is none.
QString existingOrNamed(const QString& folder, const char* name)
{
    const QString path = platform::joinPath(folder, QString::fromLatin1(name));
    return platform::findExisting(path).value_or(path);
}

bool existsInFolder(const QString& folder, const char* name)
{
    return platform::findExisting(platform::joinPath(folder, QString::fromLatin1(name))).has_value();
}

void removeInFolder(const QString& folder, const char* name)
{
    if (const auto path = platform::findExisting(platform::joinPath(folder, QString::fromLatin1(name))))
        QFile::remove(*path);
}

// The command file: deleted once a command has been answered, before the
// answer gets its final name, so that a command the picker writes the
// moment it sees the answer is never lost.
class CommandFile {
public:
    explicit CommandFile(const QString& folder) : file_(existingOrNamed(folder, "actfile.txt")) {}
    bool open() { return file_.open(QIODevice::ReadOnly); }
    std::optional<char> letter()
    {
        char c = 0;
        if (!file_.getChar(&c)) return std::nullopt;
        return c;
    }
    // Only once: after the hand-over the picker may already have written
    // its next command under the same name.
    void consume()
    {
        if (consumed_) return;
        consumed_ = true;
        file_.close();
        file_.remove();
    }

private:
    QFile file_;
    bool consumed_ = false;
};

enum class Answer { Given, NotGiven };

class Extractor {
public:
    // A relative data folder (the empty one too) is taken from the working
    // folder, where the program runs.
    Extractor(const ExtractorRun& run, const QString& dataFolder, CommandFile& command)
        : run_(run), work_(run.workFolder), dataFolder_(QDir(run.workFolder).filePath(dataFolder)),
          command_(command)
    {
    }

    Answer claimList();
    Answer claims();

private:
    bool handOver(const char* from, const char* to);
    bool cancelled();

    const ExtractorRun& run_;
    QString work_;
    QString dataFolder_;
    CommandFile& command_;
};

bool Extractor::handOver(const char* from, const char* to)
{
    removeInFolder(work_, to);
    return QFile::rename(existingOrNamed(work_, from), platform::joinPath(work_, QString::fromLatin1(to)));
}

Answer Extractor::claimList()
{
    removeInFolder(work_, "ecsfile.txt");
    FixedRecordFile reports(files::kReport);
    const bool reportsOpen = reports.open(dataFolder_);
    QFile list(platform::joinPath(work_, QStringLiteral("batchtmp.txt")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Answer::NotGiven;
    if (!reportsOpen) {
        // An empty list, so that the picker shows one instead of waiting.
        list.close();
        handOver("batchtmp.txt", "batch.txt");
        return Answer::NotGiven;
    }
    const qint32 today = qint32(common::dateToDayNumber(common::todayText(run_.now).date).value_or(0));
    const bool written = writeClaimList(reports, list, today) && list.flush();
    list.close();
    if (!written) {
        list.remove();
        return Answer::NotGiven;
    }
    command_.consume();
    handOver("batchtmp.txt", "batch.txt");
    return Answer::Given;
}

bool Extractor::cancelled()
{
    if (!existsInFolder(work_, "cancel.txt")) return false;
    removeInFolder(work_, "cancel.txt");
    return true;
}

Answer Extractor::claims()
{
    PracticeData data;
    const bool dataOpen = data.openAll(dataFolder_);
    QFile selection(existingOrNamed(work_, "select.txt"));
    const bool selectionOpen = selection.open(QIODevice::ReadOnly);
    QFile report(platform::joinPath(work_, QStringLiteral("report.zlt")));
    const bool reportOpen = report.open(QIODevice::WriteOnly | QIODevice::Truncate);
    common::ScrambledClaimFile claimFile(common::HeaderStyle::Plain);
    const bool claimFileOpen = claimFile.create(platform::joinPath(work_, QStringLiteral("esclaim.txt")));
    if (!dataOpen || !selectionOpen || !reportOpen || !claimFileOpen) return Answer::NotGiven;

    if (claimFile.start(std::uint32_t(common::todayText(run_.now).seconds))) {
        SelectionFile ids(selection);
        common::ClaimPage page;
        while (const auto line = ids.next()) {
            const auto entry = line->id ? data.find_report_entry(*line->id) : std::nullopt;
            if (entry) {
                const common::ReportLine reportLine = fillClaimPage(data, *entry, page);
                // A claim counts only once its page is safely in the file.
                if (!claimFile.writeClaim(page)) break;
                report.write(common::formatReportLine(reportLine));
            }
            if (cancelled()) break;
        }
    }
    selection.close();
    selection.remove();
    removeInFolder(work_, "ecsfile.txt");
    claimFile.close();
    report.close();
    command_.consume();
    handOver("esclaim.txt", "ecsfile.txt");
    return Answer::Given;
}

} // namespace

QByteArray usageLine(const QString& workFolder)
{
    return "No actfile.txt in " + QDir::toNativeSeparators(workFolder).toLocal8Bit()
           + ": flatextract answers one request of QDECP per start, in the working folder that Path in"
             " qdecp.ini names.\n";
}

QByteArray missingDataFolderLine(const platform::RegistryStore* registry, bool easyDentalOnly)
{
    const auto section = [](const QString& key) { return "[HKEY_CURRENT_USER\\" + key.toLocal8Bit() + "]"; };
    QByteArray keys = easyDentalOnly ? section(kEasyDentalKey) + " (nodx.txt is present)"
                                     : section(kDentrixKey) + " or " + section(kEasyDentalKey);
    const QString file = registry ? registry->filePath() : platform::RegistryStore::defaultFilePath();
    return "No practice data folder: the value PATH is missing under " + keys + " in "
           + QDir::toNativeSeparators(file).toLocal8Bit() + ".\n";
}

QByteArray runFlatExtract(const ExtractorRun& run)
{
    CommandFile command(run.workFolder);
    if (!command.open()) return kVersionLine + usageLine(run.workFolder);

    const bool easyDentalOnly = existsInFolder(run.workFolder, "nodx.txt");
    const auto dataFolder = run.registry ? findDataFolder(*run.registry, easyDentalOnly) : std::nullopt;
    if (!dataFolder) {
        command.consume();
        return missingDataFolderLine(run.registry, easyDentalOnly);
    }
    const auto letter = command.letter();
    Extractor extractor(run, *dataFolder, command);
    Answer answer = Answer::Given;
    if (letter == 'r' || letter == 'R') answer = extractor.claimList();
    else if (letter == 'c' || letter == 'C') answer = extractor.claims();
    if (answer == Answer::Given) command.consume();
    return {};
}

} // namespace flat
