/*
 * A single worker thread reads requested lists of Submit IDs in the order they were started, each
 * on its own connection. start queues a list and launches the thread on first use, and work turns
 * each list into a Read holding a stretch or an exception. take blocks for the oldest Read, and
 * dispose hands spent stretches back to be freed on the worker. One mutex and one condition
 * variable guard every queue and the stop flag.
 */
#include "stretch_prefetch.h"

namespace qddata {

StretchPrefetch::~StretchPrefetch()
{
    // With no thread started there is no connection to close and nothing queued to read.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StretchPrefetch::start(const QList<qint64>& submitIds)
{
    {
        std::lock_guard lock(mutex_);
        asked_.push_back(submitIds);
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    changed_.notify_all();
}

std::optional<ClaimStretch> StretchPrefetch::take()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !read_.empty(); });
    Read read = std::move(read_.front());
    read_.pop_front();
    // The lock is released before the rethrow and the move, so the worker is not held up
    // meanwhile.
    lock.unlock();
    if (read.failure) std::rethrow_exception(read.failure);
    return std::move(read.stretch);
}

void StretchPrefetch::dispose(ClaimStretch spent)
{
    {
        std::lock_guard lock(mutex_);
        spent_.push_back(std::move(spent));
    }
    changed_.notify_all();
}

// The connection and its statements live and die on this thread, as Qt's
// database connections must.
void StretchPrefetch::work()
{
    PracticeDatabase db;
    std::optional<ClaimReader> reader;
    try {
        db.open(dataSource_);
        reader.emplace(db);
    } catch (...) {
        // A server may allow a user one connection: the request then
        // reads every stretch on its own. Nothing may escape this thread.
    }
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || !asked_.empty() || !spent_.empty(); });
        // Stopping is checked before the queued lists, so any still asked for are dropped unread.
        if (stopping_) break;
        // Spent stretches leave the shared vector under the lock but are freed at the clear after
        // unlocking.
        std::vector<ClaimStretch> spent = std::exchange(spent_, {});
        std::optional<QList<qint64>> ids;
        if (!asked_.empty()) {
            ids = std::move(asked_.front());
            asked_.pop_front();
        }
        lock.unlock();
        spent.clear();
        Read read;
        // Without a reader the Read stays empty, which take answers as nullopt.
        if (ids && reader) {
            try {
                read.stretch = reader->readStretch(*ids);
            } catch (...) {
                read.failure = std::current_exception();
            }
        }
        lock.lock();
        // A wake that only brought spent stretches queues no Read.
        if (ids) {
            read_.push_back(std::move(read));
            changed_.notify_all();
        }
    }
    lock.unlock();
    reader.reset();
    db.close();
}

} // namespace qddata
