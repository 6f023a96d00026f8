// The benchmark host: runs the figure groups named on the command line, or
// all of them, and prints one table per group.
#include <cstdio>
#include <cstring>
#include <string>
#include "bench.h"
#include "library_host.h"
#include "test_host.h"

namespace {

struct Group {
  const char* name;
  void (*run)();
};

const Group kGroups[] = {
    {"decoder", &decoder_bench},
    {"w3d", &w3d_bench},
    {"churn", &churn_bench},
    {"read-back", &read_back_bench},
    {"convert", &convert_bench},
};

}  // namespace

int main(int argc, char** argv) {
  bool any = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dll=", 6) == 0) {
      th::set_dll_path(argv[i] + 6);
    } else {
      any = true;
    }
  }
  for (const Group& g : kGroups) {
    bool chosen = !any;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], g.name) == 0) chosen = true;
    if (chosen) g.run();
  }
  bench::check_library_log();
  return bench::failed() ? 1 : 0;
}
