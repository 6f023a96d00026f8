// Environment variables for the duration of a test, seen by the library's
// getenv (the runtime's copy of the environment, shared with the DLL).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace th {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();
  // value null: unset. An empty value is a set variable with an empty text.
  void set(const char* name, const char* value);

 private:
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// Sets or unsets one variable in both the process and the runtime environment.
void set_env(const char* name, const char* value);

}  // namespace th
