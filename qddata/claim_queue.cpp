#include "claim_queue.h"

#include "qddata/text_record.h"

namespace qddata {
namespace {

// Longest Submit ID taken from select.txt; longer runs of digits are no key.
constexpr int kMaxKeyDigits = 18;

// One line of select.txt: its digits, in order, everything else skipped;
// nullopt at the end of the file, an empty text for a line without digits.
// A line of too many digits gives an invalid key.
std::optional<QString> nextSelectionId(QFile& selection)
{
    char c = 0;
    if (!selection.getChar(&c)) return std::nullopt;
    QString digits;
    bool tooLong = false;
    do {
        if (c == '\n') break;
        if (c >= '0' && c <= '9') {
            if (digits.size() < kMaxKeyDigits) digits.append(QLatin1Char(c));
            else tooLong = true;
        }
    } while (selection.getChar(&c));
    return tooLong ? QStringLiteral("too long: ") + digits : digits;
}

} // namespace

ClaimQueue::ClaimQueue(QFile& selection, ClaimReader& reader, const ExtractorContext& context,
                       const std::set<qint64>& carriedOver)
    : selection_(selection), reader_(reader), context_(context), carriedOver_(carriedOver)
{
}

QStringList remainingIds(QFile& selection)
{
    QStringList ids;
    for (auto id = nextSelectionId(selection); id && !id->isEmpty(); id = nextSelectionId(selection)) ids << *id;
    return ids;
}

// A stretch read ahead may hold no claim to take (all marked sent already,
// say): the queue reads on until it has one or select.txt ends.
std::optional<QString> ClaimQueue::next()
{
    while (ahead_.empty() && !ended_) readAhead();
    if (ahead_.empty()) return std::nullopt;
    QString id = ahead_.front();
    ahead_.pop_front();
    return id;
}

QStringList ClaimQueue::rest()
{
    QStringList ids(ahead_.begin(), ahead_.end());
    ahead_.clear();
    if (!ended_) ids += remainingIds(selection_);
    ended_ = true;
    return ids;
}

// The next ids of select.txt, each with its key when it has one.
std::vector<std::pair<QString, std::optional<qint64>>> ClaimQueue::readIds()
{
    std::vector<std::pair<QString, std::optional<qint64>>> ids;
    while (!ended_ && qsizetype(ids.size()) < reader_.claimsReadAtOnce()) {
        const auto id = nextSelectionId(selection_);
        if (!id || id->isEmpty()) {
            ended_ = true;
            break;
        }
        ids.emplace_back(*id, wholeNumber(*id));
    }
    return ids;
}

void ClaimQueue::readAhead()
{
    const auto ids = readIds();
    if (ids.empty()) return;
    QList<qint64> keys;
    for (const auto& [id, key] : ids)
        if (key) keys << *key;
    try {
        // Read with the claims: those left out below are few.
        const std::set<qint64> sent = reader_.readAhead(keys);
        for (const auto& [id, key] : ids) {
            if (key && !taken_.insert(*key).second) {
                namedTwice_ << id;
                continue;
            }
            if (key && carriedOver_.contains(*key)) {
                inEarlierFile_ << id;
                continue;
            }
            if (key && sent.contains(*key)) {
                alreadySent_ << id;
                continue;
            }
            ahead_.push_back(id);
        }
    } catch (const DatabaseError& error) {
        context_.fail(QStringLiteral("Claims from %1 on were not sent: %2").arg(ids.front().first, error.description()));
        throw;
    }
}

} // namespace qddata
