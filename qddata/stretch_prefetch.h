#pragma once
// Reads the next stretches of claims on a connection of its own, on a
// thread of its own, while the claims read before are written and marked on
// the request's connection: the server's work and the driver's for the
// claims ahead then overlap with the extractor's own. Reads only: every
// mark is written on the request's connection.

#include "qddata/claim_queries.h"

#include <QList>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qddata {

class StretchPrefetch {
public:
    // Opens its connection to `dataSource` on its thread, once a stretch is
    // started: a request of one stretch opens none.
    explicit StretchPrefetch(const QString& dataSource) : dataSource_(dataSource) {}
    // Waits for a read under way and closes the connection.
    ~StretchPrefetch();
    StretchPrefetch(const StretchPrefetch&) = delete;
    StretchPrefetch& operator=(const StretchPrefetch&) = delete;

    // Starts reading these claims, after the stretches started before.
    void start(const QList<qint64>& submitIds);
    // The first stretch started and not taken yet, once it is read; nullopt
    // when the connection could not be opened, for the caller to read it
    // itself. Throws what the read threw (DatabaseError).
    std::optional<ClaimStretch> take();
    // A stretch done with: freed on the thread that made it, where its
    // memory goes back the fastest and costs the request nothing.
    void dispose(ClaimStretch spent);

private:
    struct Read {
        std::optional<ClaimStretch> stretch;
        std::exception_ptr failure;
    };
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QList<qint64>> asked_;
    std::deque<Read> read_;
    std::vector<ClaimStretch> spent_;
    bool stopping_ = false;
    const QString dataSource_;
    std::thread thread_;
};

} // namespace qddata
