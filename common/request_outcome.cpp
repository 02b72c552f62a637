/*
 * Writes and reads outcome.txt as key=value lines. formatOutcome emits program, request, answer,
 * each failure and each note, then "end". parseOutcome takes the keys in any order and demands
 * both an answer line and the end line. writeOutcome passes the bytes to the whole-file writer and
 * turns its error into text.
 */
#include "request_outcome.h"

#include "platform/program_folder.h"
#include "platform/whole_file.h"

namespace common {
namespace {

const QByteArray kProgram = "program=";
const QByteArray kRequest = "request=";
const QByteArray kAnswer = "answer=";
const QByteArray kFailure = "failure=";
const QByteArray kNote = "note=";
const QByteArray kEnd = "end";
const QString kNoAnswer = QStringLiteral("none");

// One line of the file: a line break inside a text would start a new key.
QByteArray line(const QByteArray& key, const QString& value)
{
    QString flat = value;
    for (QChar& c : flat)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return key + flat.toUtf8() + "\r\n";
}

bool isListLetter(char c) { return c == 'r' || c == 'R' || c == 'p' || c == 'P'; }

} // namespace

// An unreadable request ('\0') answers both kinds, so the picker accepts it whichever request it
// made.
bool RequestOutcome::answersList() const { return request == '\0' || isListLetter(request); }

bool RequestOutcome::answersClaims() const { return request == '\0' || request == 'c' || request == 'C'; }

QByteArray formatOutcome(const RequestOutcome& outcome)
{
    QByteArray text = line(kProgram, outcome.program);
    // An unread request is written as an empty value, which parseOutcome reads back as '\0'.
    text += line(kRequest, outcome.request == '\0' ? QString() : QString(QLatin1Char(outcome.request)));
    // Written as "none" when empty; parseOutcome turns "none" back into an empty answer.
    text += line(kAnswer, outcome.answer.isEmpty() ? kNoAnswer : outcome.answer);
    for (const QString& failure : outcome.failures) text += line(kFailure, failure);
    for (const QString& note : outcome.notes) text += line(kNote, note);
    // The last line: a file without it was cut short.
    return text + kEnd + "\r\n";
}

std::optional<RequestOutcome> parseOutcome(const QByteArray& bytes)
{
    RequestOutcome outcome;
    bool answered = false;
    bool ended = false;
    // Splitting on LF and chopping a trailing CR reads both CR LF and bare LF lines. Unknown lines
    // are ignored, a repeated key keeps its last value, and failure and note lines accumulate.
    for (QByteArray text : bytes.split('\n')) {
        if (text.endsWith('\r')) text.chop(1);
        const auto value = [&](const QByteArray& key) { return QString::fromUtf8(text.mid(key.size())); };
        if (text.startsWith(kProgram)) outcome.program = value(kProgram);
        else if (text.startsWith(kRequest)) outcome.request = text.size() > kRequest.size() ? text[kRequest.size()] : '\0';
        else if (text.startsWith(kAnswer)) {
            answered = true;
            const QString answer = value(kAnswer);
            outcome.answer = answer == kNoAnswer ? QString() : answer;
        } else if (text.startsWith(kFailure)) outcome.failures << value(kFailure);
        else if (text.startsWith(kNote)) outcome.notes << value(kNote);
        else if (text == kEnd) ended = true;
    }
    // Without an answer line the bytes are taken for another file, even when the end line is
    // present.
    if (!answered || !ended) return std::nullopt;
    return outcome;
}

std::optional<QString> writeOutcome(const QString& folder, const RequestOutcome& outcome)
{
    const auto error = platform::writeWholeFile(platform::joinPath(folder, kOutcomeFile), formatOutcome(outcome));
    if (!error) return std::nullopt;
    return platform::describe(*error);
}

} // namespace common
