/*
 * Times candidates on the Windows performance counter, reduces each candidate's samples to a
 * median, and prints those medians as tables or grids of ratios to a reference. median_times first
 * runs each candidate once untimed. It then interleaves the candidates round by round, so slow
 * drift in machine conditions falls on all of them alike. fail sets a file-scope flag that failed
 * reports, and nothing here clears it.
 */
#include "bench.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>

namespace bench {

double seconds() {
  // The counter frequency is read only on the first call and kept as seconds per tick, so each
  // later call costs just one counter read.
  static const double period = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / double(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * period;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // Odd counts take the middle sample and even counts average the two middle ones; {4,1,3,2} sorts
  // to {1,2,3,4} and gives 2.5. Callers need at least one sample, that is, runs of 1 or more.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

namespace {

bool g_failed = false;

}  // namespace

std::vector<double> median_times(int runs, const std::vector<std::function<void()>>& candidates) {
  // This is the warm-up: each candidate runs once, untimed, before any sample is taken.
  for (const auto& c : candidates) c();
  std::vector<std::vector<double>> times(candidates.size());
  for (int r = 0; r < runs; ++r) {
    for (size_t i = 0; i < candidates.size(); ++i) {
      const double t0 = seconds();
      candidates[i]();
      times[i].push_back(seconds() - t0);
    }
  }
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(median(t));
  return medians;
}

std::vector<double> median_times(int runs, const std::vector<Candidate>& candidates) {
  // prepare and settle run outside the two counter reads, so only run is charged.
  auto once = [](const Candidate& c) {
    if (c.prepare) c.prepare();
    const double t0 = seconds();
    c.run();
    const double t = seconds() - t0;
    if (c.settle) c.settle();
    return t;
  };
  for (const auto& c : candidates) once(c);
  std::vector<std::vector<double>> times(candidates.size());
  for (int r = 0; r < runs; ++r)
    for (size_t i = 0; i < candidates.size(); ++i) times[i].push_back(once(candidates[i]));
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(median(t));
  return medians;
}

void print_table(const std::string& title, const std::string& reference_name,
                 double reference_seconds, const std::vector<Row>& rows, double target_ratio) {
  std::printf("\n%s\n", title.c_str());
  std::printf("  %-28s %-8s %10s %8s\n", "", "", "median ms", "ratio");
  std::printf("  %-28s %-8s %10.3f %8.2f\n", reference_name.c_str(), "", reference_seconds * 1e3,
              1.0);
  for (const Row& row : rows) {
    const double ratio = row.seconds / reference_seconds;
    // A target_ratio of 0 or less disables marking; with target 1.3, a row at 1.45 ms against a
    // 1.0 ms reference has ratio 1.45 and is marked.
    const bool over = target_ratio > 0 && ratio > target_ratio;
    std::printf("  %-28s %-8s %10.3f %8.2f%s\n", row.name.c_str(), row.detail.c_str(),
                row.seconds * 1e3, ratio, over ? "  above target" : "");
  }
  if (target_ratio > 0) std::printf("  target: at most %.2f x %s\n", target_ratio, reference_name.c_str());
  std::fflush(stdout);
}

void fail(const std::string& why) {
  g_failed = true;
  std::printf("  FAILED: %s\n", why.c_str());
  std::fflush(stdout);
}

bool failed() { return g_failed; }

void print_grid(const std::string& title, const std::string& reference_name,
                double reference_seconds, const std::vector<std::string>& columns,
                const std::vector<GridRow>& rows) {
  std::printf("\n%s\n", title.c_str());
  std::printf("  %s: %.3f ms median; the figures below are ratios to it\n", reference_name.c_str(),
              reference_seconds * 1e3);
  std::printf("  %-20s %-6s", "", "");
  for (const std::string& c : columns) std::printf(" %14s", c.c_str());
  std::printf("\n");
  for (const GridRow& row : rows) {
    std::printf("  %-20s %-6s", row.name.c_str(), row.detail.c_str());
    for (double s : row.seconds) std::printf(" %14.2f", s / reference_seconds);
    // Only the first column is checked against the target; an empty row counts as 0 and so is
    // never marked above.
    const double first = row.seconds.empty() ? 0 : row.seconds[0] / reference_seconds;
    if (row.target > 0) std::printf("  (target %.2f%s)", row.target, first > row.target ? ", above" : "");
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace bench
