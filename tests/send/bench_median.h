#pragma once
// The middle of a benchmark's timed runs, and how far they spread.

#include <algorithm>
#include <vector>

// The value at `fraction` of the way through the sorted times (0.5: the
// median, 0.25 and 0.75: the quartiles).
inline double quantile(std::vector<double> times, double fraction)
{
    std::sort(times.begin(), times.end());
    return times[size_t(fraction * double(times.size() - 1) + 0.5)];
}

inline double median(const std::vector<double>& times) { return quantile(times, 0.5); }
