#pragma once
// Answers of a lookup that depends on its key alone, kept for the run: a
// few keys (codes, dentists, employers, dates) come back claim after claim.
// The number kept is bounded, whatever the data files hold.

#include <QHash>

namespace flat {

template <class Key, class Value>
class LookupMemo {
public:
    template <class Compute>
    Value get(const Key& key, Compute compute)
    {
        if (const auto known = known_.constFind(key); known != known_.constEnd()) return *known;
        Value value = compute();
        if (known_.size() < kMostKept) known_.insert(key, value);
        return value;
    }

private:
    static constexpr qsizetype kMostKept = 1 << 16;
    QHash<Key, Value> known_;
};

} // namespace flat
