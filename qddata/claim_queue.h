#pragma once
// The claims a request takes from select.txt, a stretch at a time, each
// stretch read ahead from the database. An empty line ends the selection.
// A claim is taken once per request, and never when it is marked sent
// already (a second window of the front end may still list it): such claims
// are passed over and collected for the request to say.

#include "qddata/claim_queries.h"
#include "qddata/extractor_context.h"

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
    // `carriedOver`: claims of an earlier request's unfinished file that
    // this request hands over already.
    ClaimQueue(QFile& selection, ClaimReader& reader, const ExtractorContext& context,
               const std::set<qint64>& carriedOver);

    // The next claim's id as select.txt gives it; nullopt at the end.
    std::optional<QString> next();

    const QStringList& alreadySent() const { return alreadySent_; }
    const QStringList& inEarlierFile() const { return inEarlierFile_; }
    // The ids not taken yet: those read ahead and the rest of select.txt
    // up to its end or an empty line.
    QStringList rest();
    const QStringList& namedTwice() const { return namedTwice_; }

private:
    std::vector<std::pair<QString, std::optional<qint64>>> readIds();
    void readAhead();

    QFile& selection_;
    ClaimReader& reader_;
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
