/*
 * Carries out the context's output and outcome record. say writes to the console; fail, note and
 * tell write to the errors stream, and fail and note also append to the shared failures and notes
 * lists. startRequest empties both lists and records the request letter. announceAnswer writes
 * outcome.txt ahead of an answer file, answerNotGiven clears that mark, and finishRequest writes
 * an outcome with an empty answer when none was announced, then resets. The lists and the outcome
 * sit behind shared_ptrs, so every copy of the context sees and changes the same state through
 * these const methods.
 */
#include "extractor_context.h"

#include "common/request_outcome.h"
#include "platform/prompter.h"

namespace qddata {

namespace {

void writeLine(std::ostream& stream, const QString& line)
{
    // The flush after every line shows it at once, even while the run loop sleeps between passes.
    stream << line.toLocal8Bit().constData() << '\n' << std::flush;
}

} // namespace

void ExtractorContext::say(const QString& line) const
{
    writeLine(console, line);
}

void ExtractorContext::sayFailure(const QString& line) const
{
    say(line);
    failures->append(line);
}

void ExtractorContext::fail(const QString& line) const
{
    writeLine(*errors, line);
    failures->append(line);
}

void ExtractorContext::note(const QString& line) const
{
    writeLine(*errors, line);
    notes->append(line);
}

void ExtractorContext::tell(const QString& line) const
{
    writeLine(*errors, line);
}

void ExtractorContext::startRequest(char request) const
{
    failures->clear();
    notes->clear();
    *outcome = Outcome{request, false};
}

namespace {

void putOutcome(const ExtractorContext& context, const QString& answer)
{
    common::RequestOutcome written;
    written.program = QStringLiteral("qddata");
    written.request = context.outcome->request.value_or('\0');
    written.answer = answer;
    written.failures = *context.failures;
    written.notes = *context.notes;
    // A failure to write outcome.txt is recorded like any other, so complete.txt then reports
    // Action Failed.
    if (const auto error = common::writeOutcome(context.folder.path(), written))
        context.fail(QStringLiteral("Unable to write %1, so QDECP cannot show what happened: %2")
                         .arg(common::kOutcomeFile, *error));
}

} // namespace

void ExtractorContext::announceAnswer(const QString& answer) const
{
    if (!outcome->request) return; // no request of QDECP's: nobody waits for its word
    outcome->announced = true;
    putOutcome(*this, answer);
}

void ExtractorContext::answerNotGiven() const
{
    outcome->announced = false;
}

void ExtractorContext::finishRequest() const
{
    // After a failed rename, answerNotGiven has cleared the mark, so the outcome is written again
    // here with an empty answer and the failures recorded since.
    if (outcome->request && !outcome->announced) putOutcome(*this, QString());
    *outcome = Outcome{};
}

void ExtractorContext::showError(const DatabaseError& error) const
{
    prompter.message(error.boxText(), platform::Buttons::Ok, platform::Icon::None, error.source());
}

} // namespace qddata
