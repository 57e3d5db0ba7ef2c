// bench_figures.h - the summary figures of a benchmark's timings.
//
//     BenchFigures f = benchSummarise(millisecondsOfEachRun);
//     printf("median %.2f, mean %.2f, best %.2f, worst %.2f\n", f.median, ...);
#pragma once

#include <algorithm>
#include <vector>

struct BenchFigures {
  double mean, median, best, worst;
};

// `times` must not be empty.
inline BenchFigures benchSummarise(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  return {sum / times.size(), times[times.size() / 2], times.front(), times.back()};
}
