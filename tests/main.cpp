#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "import_patch.h"
#include "test_host.h"

namespace {

void WINAPI no_debugger_echo(LPCSTR) {}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string dll = "velloranng.dll";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--dll=", 6) == 0) dll = argv[i] + 6;
  th::set_dll_path(dll);
  // The framework echoes every failure, already printed, to a debugger with
  // OutputDebugStringA, and Wine raises an exception for each. Under 32-bit
  // Wine on qemu, once GL has started its worker threads, that exception ends
  // the process along with every later result. No debugger listens here.
  th::ImportPatch echo("kernel32.dll", "OutputDebugStringA",
                       reinterpret_cast<void*>(&no_debugger_echo));
  return RUN_ALL_TESTS();
}
