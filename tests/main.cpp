#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "test_host.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string dll = "velloranng.dll";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--dll=", 6) == 0) dll = argv[i] + 6;
  th::set_dll_path(dll);
  return RUN_ALL_TESTS();
}
