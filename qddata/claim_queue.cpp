#include "claim_queue.h"

#include "qddata/status_writeback.h"
#include "qddata/text_record.h"

namespace qddata {
namespace {

// Longest Submit ID taken from select.txt; longer runs of digits are no key.
constexpr int kMaxKeyDigits = 18;

// How many claims of select.txt are read from the database at once.
constexpr std::size_t kReadAheadClaims = 100;

} // namespace

ClaimQueue::ClaimQueue(QFile& selection, ClaimReader& reader, PracticeDatabase& db, const ExtractorContext& context,
                       const std::set<qint64>& carriedOver)
    : selection_(selection), reader_(reader), db_(db), context_(context), carriedOver_(carriedOver)
{
}

std::optional<QString> ClaimQueue::next()
{
    if (ahead_.empty()) readAhead();
    if (ahead_.empty()) return std::nullopt;
    QString id = ahead_.front();
    ahead_.pop_front();
    return id;
}

// One line of select.txt: its digits, in order, everything else skipped;
// nullopt at the end of the file, an empty text for a line without digits.
// A line of too many digits gives an invalid key.
std::optional<QString> ClaimQueue::nextId()
{
    char c = 0;
    if (!selection_.getChar(&c)) return std::nullopt;
    QString digits;
    bool tooLong = false;
    do {
        if (c == '\n') break;
        if (c >= '0' && c <= '9') {
            if (digits.size() < kMaxKeyDigits) digits.append(QLatin1Char(c));
            else tooLong = true;
        }
    } while (selection_.getChar(&c));
    return tooLong ? QStringLiteral("too long: ") + digits : digits;
}

// The next ids of select.txt, each with its key when it has one.
std::vector<std::pair<QString, std::optional<qint64>>> ClaimQueue::readIds()
{
    std::vector<std::pair<QString, std::optional<qint64>>> ids;
    while (!ended_ && ids.size() < kReadAheadClaims) {
        const auto id = nextId();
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
        const std::set<qint64> sent = claimsMarkedSent(db_, keys);
        keys.clear();
        for (const auto& [id, key] : ids) {
            if (key && !taken_.insert(*key).second) {
                namedTwice_ << id;
                continue;
            }
            if (key && carriedOver_.contains(*key)) continue;
            if (key && sent.contains(*key)) {
                alreadySent_ << id;
                continue;
            }
            ahead_.push_back(id);
            if (key) keys << *key;
        }
        reader_.readAhead(keys);
    } catch (const DatabaseError& error) {
        context_.fail(QStringLiteral("Claims from %1 on were not sent: %2").arg(ids.front().first, error.description()));
        throw;
    }
}

} // namespace qddata
