#pragma once
// The claims a request takes from select.txt, a stretch at a time, each
// stretch read ahead from the database. An empty line ends the selection.
// A claim is taken once per request, and never when it is marked sent
// already (a second window of the front end may still list it): such claims
// are passed over and collected for the request to say.

#include "qddata/claim_queries.h"
#include "qddata/extractor_context.h"
#include "qddata/stretch_prefetch.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qddata {

// The ids of the lines of `selection` from where it stands to its end or
// an empty line.
QStringList remainingIds(QFile& selection);

class ClaimQueue {
public:
    // Ids of select.txt, each with its key when it has one.
    using Ids = std::vector<std::pair<QString, std::optional<qint64>>>;
    // How many claims a prefetch reads ahead of the one taken: a batch's
    // worth and more, so that its reading goes on while a batch is marked.
    static constexpr qsizetype kClaimsAhead = 3000;

    // `carriedOver`: claims of an earlier request's unfinished file that
    // this request hands over already. With a `prefetch`, the stretches
    // ahead are read on its connection while this one's claims are taken.
    ClaimQueue(QFile& selection, ClaimReader& reader, const ExtractorContext& context,
               const std::set<qint64>& carriedOver, StretchPrefetch* prefetch = nullptr);

    // The next claim's id as select.txt gives it; nullopt at the end.
    std::optional<QString> next();

    const QStringList& alreadySent() const { return alreadySent_; }
    const QStringList& inEarlierFile() const { return inEarlierFile_; }
    // The ids not taken yet: those read ahead and the rest of select.txt
    // up to its end or an empty line.
    QStringList rest();
    const QStringList& namedTwice() const { return namedTwice_; }

private:
    Ids readIds();
    void readAhead();
    // The claims of `ids`, read on the prefetch's connection where it was
    // `started`, else now.
    std::set<qint64> read(const Ids& ids, bool started);
    // Starts reading the next stretches of select.txt on the prefetch's
    // connection, up to kClaimsAhead claims ahead.
    void startNext();

    QFile& selection_;
    ClaimReader& reader_;
    StretchPrefetch* prefetch_;
    // The stretches the prefetch reads, by their ids, in the order of
    // select.txt.
    std::deque<Ids> started_;
    const ExtractorContext& context_;
    const std::set<qint64>& carriedOver_;
    std::deque<QString> ahead_;
    std::set<qint64> taken_;
    QStringList alreadySent_;
    QStringList inEarlierFile_;
    QStringList namedTwice_;
    bool ended_ = false;
};

} // namespace qddata
