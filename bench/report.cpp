/*
 * Turns the benchmark's measurements into the text of its results, with micros and ratio both
 * going through format.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>

namespace bench {

// Sorts its own copy, so the caller's order stays; `v` must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// For 1234567, commas precede indexes 1 and 4, where 6 and 3 digits remain.
std::string grouped(int64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string format(const char *pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string micros(double seconds) {
    const double us = seconds * 1e6;
    return format(us < 10 ? "%.3f" : us < 100 ? "%.2f" : "%.1f", us);
}

std::string ratio(double r) { return format("%.2f", r); }

std::string verdict(bool met) { return met ? "met" : "**not met**"; }

}  // namespace bench
