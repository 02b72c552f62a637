#include "flat_extractor.h"

#include "claim_fill.h"
#include "claim_list.h"
#include "data_folder.h"
#include "practice_data.h"
#include "selection_file.h"

#include "common/cancel_watch.h"
#include "common/claim_scrambler.h"
#include "common/hand_over.h"
#include "common/taken_command.h"
#include "common/request_outcome.h"
#include "common/extract_dates.h"
#include "common/report_line.h"
#include "platform/file_resolver.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"
#include "platform/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace flat {
namespace {

// How much of the claim file is written before the disk is asked to start
// writing it, so that the one sync before the hand-over finds little left.
constexpr qint64 kWriteBackBytes = 256 * 1024;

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

// The command file, taken under flatextract's own name as it is read, so
// that a command the picker writes the moment it sees the answer is a new
// actfile.txt that this run never deletes. The taken file goes once the
// command has been answered; one that could not be answered is actfile.txt
// again for the next start.
class CommandFile {
public:
    explicit CommandFile(const QString& folder) : command_(folder, QStringLiteral("flatextract-command.txt")) {}
    bool waiting() const { return command_.waiting(); }
    std::optional<char> take() { return command_.take(); }
    int errorCode() const { return command_.errorCode(); }
    void consume()
    {
        if (consumed_) return;
        consumed_ = true;
        command_.done();
    }
    void giveBack()
    {
        if (!consumed_) command_.giveBack();
    }

private:
    common::TakenCommand command_;
    bool consumed_ = false;
};

enum class Answer { Given, NotGiven };

// What the picker hears of this run: outcome.txt, put in place before the
// answer file it describes gets its name, or at the end when none follows.
class OutcomeNote {
public:
    OutcomeNote(QString folder, char request) : folder_(std::move(folder))
    {
        outcome_.program = QStringLiteral("flatextract");
        outcome_.request = request;
    }
    void fail(const QString& line) { outcome_.failures << line; }
    void note(const QString& line) { outcome_.notes << line; }
    bool failed() const { return outcome_.failed(); }
    // Before `answer` gets its final name.
    void announce(const QString& answer)
    {
        outcome_.answer = answer;
        put();
    }
    void answerNotGiven() { outcome_.answer.clear(); }
    // The end of the run; the failure to write it, for standard error.
    QByteArray finish()
    {
        if (!outcome_.answer.isEmpty()) return {};
        return put();
    }

private:
    QByteArray put()
    {
        const auto error = common::writeOutcome(folder_, outcome_);
        if (!error) return {};
        return "Unable to write " + common::kOutcomeFile.toLocal8Bit() + ", so QDECP cannot show what happened: "
               + error->toLocal8Bit() + '\n';
    }

    QString folder_;
    common::RequestOutcome outcome_;
};

class Extractor {
public:
    // A relative data folder (the empty one too) is taken from the working
    // folder, where the program runs.
    Extractor(const ExtractorRun& run, const QString& dataFolder, CommandFile& command, OutcomeNote& outcome)
        : run_(run), work_(run.workFolder), dataFolder_(QDir(run.workFolder).filePath(dataFolder)),
          command_(command), outcome_(outcome), cancel_(run.workFolder)
    {
    }

    Answer claimList();
    Answer claims();

    // What went wrong, for the console; empty when nothing did.
    const QByteArray& failures() const { return failures_; }

private:
    bool handOver(const char* from, const char* to);
    bool writeClaims(PracticeData& data, QFile& selection, QFile& report, common::ScrambledClaimFile& claimFile);
    void tell(const QString& line)
    {
        failures_ += line.toLocal8Bit() + '\n';
        outcome_.fail(line);
    }

    const ExtractorRun& run_;
    QString work_;
    QString dataFolder_;
    CommandFile& command_;
    OutcomeNote& outcome_;
    common::CancelWatch cancel_;
    QByteArray failures_;
    int claimsWritten_ = 0;
    QStringList notFound_; // ids of select.txt without a claim in the data files
};

// One rename(2) in the working folder, never a copy, then the folder is
// synced so that the answer survives a power loss.
bool Extractor::handOver(const char* from, const char* to)
{
    removeInFolder(work_, to);
    outcome_.announce(QString::fromLatin1(to));
    const auto error = common::handOverFile(existingOrNamed(work_, from), platform::joinPath(work_, QString::fromLatin1(to)));
    if (!error) return true;
    if (error->step == common::HandOverError::Step::Rename) outcome_.answerNotGiven();
    if (error->step == common::HandOverError::Step::Rename)
        tell(QStringLiteral("Unable to rename %1 to %2: %3")
                 .arg(QString::fromLatin1(from), QString::fromLatin1(to), error->text()));
    else
        tell(QStringLiteral("%1 is in place, but syncing its folder failed (%2): after a power loss it may be missing")
                 .arg(QString::fromLatin1(to), error->text()));
    return false;
}

Answer Extractor::claimList()
{
    removeInFolder(work_, "ecsfile.txt");
    FixedRecordFile reports(files::kReport);
    const bool reportsOpen = reports.open(dataFolder_);
    QFile list(platform::joinPath(work_, QStringLiteral("batchtmp.txt")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        tell(QStringLiteral("Unable to create batchtmp.txt: ") + list.errorString());
        return Answer::NotGiven;
    }
    if (!reportsOpen) {
        // No list rather than an empty one, which would read as "no claims
        // to send": the picker shows why instead.
        list.remove();
        tell(QStringLiteral("Unable to open %1 in the practice data folder %2: no claim list was made")
                 .arg(QString::fromLatin1(files::kReport.fileName), QDir::toNativeSeparators(dataFolder_)));
        return Answer::NotGiven;
    }
    const qint32 today = qint32(common::dateToDayNumber(common::todayText(run_.now).date).value_or(0));
    const bool written = writeClaimList(reports, list, today) && list.flush();
    if (!written) tell(QStringLiteral("Unable to write batchtmp.txt: %1").arg(list.errorString()));
    list.close();
    if (!written) {
        list.remove();
        return Answer::NotGiven;
    }
    command_.consume();
    handOver("batchtmp.txt", "batch.txt");
    return Answer::Given;
}

// The pages and report lines of the selected claims. Claims are appended
// to the claim file and made durable together before it is handed over.
// False when a write failed; what failed has then been told.
bool Extractor::writeClaims(PracticeData& data, QFile& selection, QFile& report,
                            common::ScrambledClaimFile& claimFile)
{
    const auto claimFileFailed = [&] {
        tell(QStringLiteral("Unable to write esclaim.txt: %1").arg(claimFile.errorString()));
        return false;
    };
    const auto reportFailed = [&](const QString& why) {
        tell(QStringLiteral("Unable to write report.zlt: %1").arg(why));
        return false;
    };
    if (!claimFile.start(std::uint32_t(common::todayText(run_.now).seconds))) return claimFileFailed();
    SelectionFile ids(selection);
    common::ClaimPage page;
    qint64 written = 0;
    while (const auto line = ids.next()) {
        const auto entry = line->id ? data.find_report_entry(*line->id) : std::nullopt;
        if (line->id && !entry) notFound_ << QString::number(*line->id);
        if (entry) {
            ++claimsWritten_;
            const common::ReportLine reportLine = fillClaimPage(data, *entry, page);
            if (!claimFile.appendClaim(page)) return claimFileFailed();
            if (claimFile.length() - written >= kWriteBackBytes) {
                claimFile.startWriteBack();
                written = claimFile.length();
            }
            const QByteArray text = common::formatReportLine(reportLine);
            if (report.write(text) != text.size()) return reportFailed(report.errorString());
        }
        if (const auto marker = cancel_.marker()) {
            QFile::remove(*marker); // seen: the marker is done with
            break;
        }
    }
    if (!report.flush()) return reportFailed(report.errorString());
    if (::fdatasync(report.handle()) != 0) return reportFailed(platform::systemErrorText(errno));
    if (!claimFile.sync() || !claimFile.close()) return claimFileFailed();
    return true;
}

// A claims command hands over every selected claim or none: after a failed
// write nothing is handed over, the working files go and the command and
// the selection stay, so that the picker's request can be made again.
Answer Extractor::claims()
{
    PracticeData data;
    const bool dataOpen = data.openAll(dataFolder_);
    QFile selection(existingOrNamed(work_, "select.txt"));
    const bool selectionOpen = selection.open(QIODevice::ReadOnly);
    QFile report(platform::joinPath(work_, QStringLiteral("report.zlt")));
    const bool reportOpen = report.open(QIODevice::WriteOnly | QIODevice::Truncate);
    common::ScrambledClaimFile claimFile(common::HeaderStyle::Plain);
    const QString claimPath = platform::joinPath(work_, QStringLiteral("esclaim.txt"));
    const bool claimFileOpen = claimFile.create(claimPath);
    if (!dataOpen) tell(QStringLiteral("Unable to open the practice data files in ") + QDir::toNativeSeparators(dataFolder_));
    if (!selectionOpen) tell(QStringLiteral("Unable to open select.txt: ") + selection.errorString());
    if (!reportOpen) tell(QStringLiteral("Unable to create report.zlt: ") + report.errorString());
    if (!claimFileOpen) tell(QStringLiteral("Unable to create esclaim.txt: ") + claimFile.errorString());
    if (!dataOpen || !selectionOpen || !reportOpen || !claimFileOpen) return Answer::NotGiven;

    const bool written = writeClaims(data, selection, report, claimFile);
    selection.close();
    report.close();
    claimFile.close();
    if (!written) {
        QFile::remove(claimPath);
        report.remove();
        tell(QStringLiteral("No claims were handed over; select.txt is kept"));
        return Answer::NotGiven;
    }
    selection.remove();
    if (!notFound_.isEmpty())
        outcome_.note(QStringLiteral("Claims of select.txt not found in the practice data files, left out: ")
                      + notFound_.join(QStringLiteral(", ")));
    if (claimsWritten_ == 0) {
        // A claim file without a claim is no batch: handed over, it would be
        // taken for one.
        QFile::remove(claimPath);
        report.remove();
        outcome_.note(QStringLiteral("No claim was extracted, so no claim batch was made"));
        return Answer::Given;
    }
    removeInFolder(work_, "ecsfile.txt");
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

namespace {

QByteArray missingFolderLine(const QString& folder)
{
    return "The practice data folder " + QDir::toNativeSeparators(folder).toLocal8Bit()
           + " that PATH names does not exist: no request was answered.\n";
}

// A failure told on standard error and to the picker.
RunOutput failedRun(OutcomeNote& outcome, const QByteArray& line)
{
    outcome.fail(QString::fromLocal8Bit(line).trimmed());
    return {{}, line + outcome.finish(), true};
}

// What a command letter flatextract does not answer asks of the user.
QByteArray unknownCommandLine(char letter)
{
    if (letter == 'p' || letter == 'P')
        return "flatextract does not make the claim list with pretreatment estimates: clear \"Process Pretreatment"
               " Estimates with claims\" under Configuration in QDECP.\n";
    return "actfile.txt held no request flatextract knows (r or c): nothing was done.\n";
}

} // namespace

RunOutput runFlatExtract(const ExtractorRun& run)
{
    CommandFile command(run.workFolder);
    if (!command.waiting()) return {kVersionLine, usageLine(run.workFolder)};
    platform::FolderLock lock;
    if (const auto refused = common::lockWorkingFolder(lock, run.workFolder, QStringLiteral("flatextract")))
        return {{}, refused->toLocal8Bit() + '\n', true};
    const auto letter = command.take();
    if (!letter) {
        OutcomeNote outcome(run.workFolder, '\0');
        const QString why = platform::systemErrorText(command.errorCode());
        return failedRun(outcome, "Unable to take actfile.txt: " + why.toLocal8Bit()
                                      + ". The user who runs flatextract must be allowed to rename files in "
                                      + QDir::toNativeSeparators(run.workFolder).toLocal8Bit() + ".\n");
    }
    OutcomeNote outcome(run.workFolder, *letter);

    const bool easyDentalOnly = existsInFolder(run.workFolder, "nodx.txt");
    const auto dataFolder = run.registry ? findDataFolder(*run.registry, easyDentalOnly) : std::nullopt;
    if (!dataFolder) {
        command.consume();
        return failedRun(outcome, missingDataFolderLine(run.registry, easyDentalOnly));
    }
    // Asking again would not make the folder appear: the command goes, and
    // no answer file is begun.
    const QString dataPath = QDir(run.workFolder).filePath(*dataFolder);
    if (!QFileInfo(dataPath).isDir()) {
        command.consume();
        return failedRun(outcome, missingFolderLine(dataPath));
    }
    Extractor extractor(run, *dataFolder, command, outcome);
    Answer answer = Answer::Given;
    QByteArray unknown;
    if (letter == 'r' || letter == 'R') answer = extractor.claimList();
    else if (letter == 'c' || letter == 'C') answer = extractor.claims();
    else unknown = unknownCommandLine(*letter);
    if (!unknown.isEmpty()) outcome.fail(QString::fromLatin1(unknown).trimmed());
    if (answer == Answer::Given) command.consume();
    else command.giveBack();
    return {{}, extractor.failures() + unknown + outcome.finish(), outcome.failed()};
}

} // namespace flat
