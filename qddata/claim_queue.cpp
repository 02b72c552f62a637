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
                       const std::set<qint64>& carriedOver, StretchPrefetch* prefetch)
    : selection_(selection), reader_(reader), prefetch_(prefetch), context_(context), carriedOver_(carriedOver)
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
    while (ahead_.empty() && (!ended_ || !started_.empty())) readAhead();
    if (ahead_.empty()) return std::nullopt;
    QString id = ahead_.front();
    ahead_.pop_front();
    return id;
}

QStringList ClaimQueue::rest()
{
    QStringList ids(ahead_.begin(), ahead_.end());
    ahead_.clear();
    for (const Ids& stretch : started_)
        for (const auto& [id, key] : stretch) ids << id;
    started_.clear();
    if (!ended_) ids += remainingIds(selection_);
    ended_ = true;
    return ids;
}

// The next ids of select.txt, each with its key when it has one.
ClaimQueue::Ids ClaimQueue::readIds()
{
    Ids ids;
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

namespace {

QList<qint64> keysOf(const ClaimQueue::Ids& ids)
{
    QList<qint64> keys;
    for (const auto& [id, key] : ids)
        if (key) keys << *key;
    return keys;
}

} // namespace

std::set<qint64> ClaimQueue::read(const Ids& ids, bool started)
{
    if (started && prefetch_) {
        if (auto stretch = prefetch_->take()) {
            const std::set<qint64> sent = reader_.use(*stretch);
            prefetch_->dispose(std::move(*stretch));
            return sent;
        }
        prefetch_ = nullptr; // its connection could not be opened
    }
    return reader_.readAhead(keysOf(ids));
}

void ClaimQueue::startNext()
{
    if (!prefetch_) return;
    qsizetype ahead = 0;
    for (const Ids& stretch : started_) ahead += qsizetype(stretch.size());
    while (!ended_ && ahead < kClaimsAhead) {
        Ids ids = readIds();
        if (ids.empty()) break;
        ahead += qsizetype(ids.size());
        prefetch_->start(keysOf(ids));
        started_.push_back(std::move(ids));
    }
}

void ClaimQueue::readAhead()
{
    const bool started = !started_.empty();
    Ids ids;
    if (started) {
        ids = std::move(started_.front());
        started_.pop_front();
    } else {
        ids = readIds();
    }
    if (ids.empty()) return;
    try {
        // Read with the claims: those left out below are few.
        const std::set<qint64> sent = read(ids, started);
        startNext();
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
