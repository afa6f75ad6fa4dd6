// Numbers as the benchmark's results show them, and the median they are
// taken from.
#ifndef BENCH_REPORT_H
#define BENCH_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

double median(std::vector<double> v);

// 1234567 as "1,234,567".
std::string grouped(int64_t n);

// `value` through a printf pattern such as "%.2f".
std::string format(const char *pattern, double value);

// Seconds as microseconds with three significant digits or more.
std::string micros(double seconds);

std::string ratio(double r);

std::string verdict(bool met);

}  // namespace bench

#endif
