// The benchmark's shared pieces: timing by medians of repeated runs, each
// figure a ratio against a reference timed in the same run, and the table.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The performance counter in seconds, for figures that time the steps of
// one run themselves.
double seconds();
double median(std::vector<double> v);

// Runs every candidate `runs` times, round-robin after one warm-up run each,
// so that all of them see the same machine conditions; returns each one's
// median wall time in seconds.
std::vector<double> median_times(int runs, const std::vector<std::function<void()>>& candidates);

// A candidate with untimed steps around each timed run: `prepare` sets the
// scene up (binds a program, starts a read-back), `settle` waits for the GPU
// so that no run is charged with work that another one queued. Either may be
// empty. Timed like the plain candidates above.
struct Candidate {
  std::function<void()> run;
  std::function<void()> prepare;
  std::function<void()> settle;
};
std::vector<double> median_times(int runs, const std::vector<Candidate>& candidates);

// One line of a figure group's table.
struct Row {
  std::string name;
  std::string detail;  // e.g. the kernel chosen; may be empty
  double seconds;
};

// Prints the group's table: each row's median and its ratio to the
// reference, marked when it is above `target_ratio` (0: no target).
void print_table(const std::string& title, const std::string& reference_name,
                 double reference_seconds, const std::vector<Row>& rows, double target_ratio);

// A line of a table with several columns of figures, each a ratio to the
// table's reference; `target` (0: none) applies to the first column.
struct GridRow {
  std::string name;
  std::string detail;
  std::vector<double> seconds;
  double target;
};

// Prints the reference's median, then each row's ratios, one column each.
void print_grid(const std::string& title, const std::string& reference_name,
                double reference_seconds, const std::vector<std::string>& columns,
                const std::vector<GridRow>& rows);

// Marks the run as failed (the benchmark then exits with 1) and says why.
void fail(const std::string& why);
bool failed();

}  // namespace bench

// Figure groups, one source file each. Each prints its own table.
void convert_bench();
void decoder_bench();
void w3d_bench();
void churn_bench();
void read_back_bench();
