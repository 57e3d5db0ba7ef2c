// sync_get_val on a 10,000-key track at random rows, against the same
// evaluation with the key search done by std::upper_bound, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "sync/track.h"

namespace {

// Both benchmarks read one fixture, built on first use from a fixed seed, so they evaluate the
// same rows in the same order. main first compares the two evaluations over those rows and ends
// with status 1 at the first difference. Only then do the benchmarks run, through a reporter that
// keeps the times for the closing ratio.
const int kKeys = 10000;

struct Fixture {
  std::vector<sync_key> keys;
  sync_track track;
  std::vector<double> rows;

  Fixture() {
    std::mt19937 rng(1234);
    int row = 0;
    for (int i = 0; i < kKeys; ++i) {
      // Steps of 1 to 16 keep the rows strictly rising, as the binary search needs.
      row += 1 + (int)(rng() % 16);
      keys.push_back({row, (float)(rng() % 1000) / 10.0f, (sync_interpolation)(rng() % 4)});
    }
    // The track points into keys, so keys must not grow after this.
    track = {nullptr, keys.data(), kKeys};
    std::uniform_real_distribution<double> any(-10.0, row + 10.0);
    // The count must stay a power of two: the loops wrap their index with & 4095.
    for (int i = 0; i < 4096; ++i) rows.push_back(any(rng));
  }
};

const Fixture& fixture() {
  static Fixture f;
  return f;
}

double get_val_upper_bound(const sync_track& t, double row) {
  // floor, since a cast alone would turn row -0.5 into 0 instead of -1.
  int r = (int)std::floor(row);
  const sync_key *begin = t.keys, *end = t.keys + t.key_count;
  // Finds the first key past r: with keys at 5, 7 and 12, row 7.5 gives 12, so the pair is 7 and
  // 12.
  const sync_key* next =
      std::upper_bound(begin, end, r, [](int v, const sync_key& k) { return v < k.row; });
  if (next == begin) return t.keys[0].value;
  if (next == end) return end[-1].value;
  return sync_interpolate(next - 1, next, row);
}

void BM_sync_get_val(benchmark::State& state) {
  const Fixture& f = fixture();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sync_get_val(&f.track, f.rows[i]));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_sync_get_val);

void BM_upper_bound(benchmark::State& state) {
  const Fixture& f = fixture();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(get_val_upper_bound(f.track, f.rows[i]));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_upper_bound);

// Collects each benchmark's time per call so that the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  double sync_ns = 0, upper_ns = 0;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      double ns = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "BM_sync_get_val")
        sync_ns = ns;
      else if (run.benchmark_name() == "BM_upper_bound")
        upper_ns = ns;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Both evaluations must agree before their speed means anything.
  for (double row : fixture().rows)
    if (sync_get_val(&fixture().track, row) != get_val_upper_bound(fixture().track, row)) {
      std::printf("results differ at row %.17g\n", row);
      return 1;
    }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "sync_get_val: %.1f ns/call, std::upper_bound: %.1f ns/call, ratio %.2f (goal <= 1.3)\n",
      reporter.sync_ns, reporter.upper_ns, reporter.sync_ns / reporter.upper_ns);
  return 0;
}
