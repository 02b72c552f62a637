#pragma once
// The extractor's word on a request, for the claim picker: outcome.txt in
// the working folder. The answer files say only that something came, and a
// request that failed leaves none, so the picker would wait; this file says
// what failed and which claims were left out, and whether an answer file
// follows. It is put in place whole (written under another name, synced,
// renamed) before the answer file it describes gets its final name, or
// alone when no answer file follows; the picker deletes it once read, and
// deletes a stale one before each command.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace common {

inline const QString kOutcomeFile = QStringLiteral("outcome.txt");

struct RequestOutcome {
    QString program;       // the extractor that answered
    char request = '\0';   // the command letter answered; '\0' when it could not be read
    QString answer;        // "batch.txt" or "ecsfile.txt"; empty: no answer file follows
    QStringList failures;  // what failed
    QStringList notes;     // what else the user must know: claims left out, claims taken over

    bool failed() const { return !failures.isEmpty(); }
    bool saysAnything() const { return !failures.isEmpty() || !notes.isEmpty(); }
    // Whether it answers a list request (r, p) or a claims request (c); a
    // command that could not be read answers whichever was made.
    bool answersList() const;
    bool answersClaims() const;
};

// The file's bytes: "key=value" lines ending in CR LF, UTF-8.
QByteArray formatOutcome(const RequestOutcome& outcome);

// nullopt when the bytes are no outcome (another file, cut short).
std::optional<RequestOutcome> parseOutcome(const QByteArray& bytes);

// Puts outcome.txt in place in `folder`, replacing an older one. The text
// of the failure, if any.
std::optional<QString> writeOutcome(const QString& folder, const RequestOutcome& outcome);

} // namespace common
