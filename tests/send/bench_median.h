#pragma once
// The middle of a benchmark's timed runs.

#include <algorithm>
#include <vector>

inline double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
