#include "env.h"
#include <windows.h>
#include <cstdlib>

namespace th {

void set_env(const char* name, const char* value) {
  SetEnvironmentVariableA(name, value);
  // _putenv cannot make an empty variable, but it rebuilds the runtime's copy
  // from the process environment, empty variables included.
  std::string refresh = "VL_TEST_ENV_REFRESH=1";
  _putenv(refresh.c_str());
  SetEnvironmentVariableA("VL_TEST_ENV_REFRESH", nullptr);
  _putenv("VL_TEST_ENV_REFRESH=");
}

void ScopedEnv::set(const char* name, const char* value) {
  bool found = false;
  for (auto& s : saved_) found = found || s.first == name;
  if (!found) {
    const char* old = std::getenv(name);
    saved_.push_back({name, {old != nullptr, old ? old : ""}});
  }
  set_env(name, value);
}

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
    set_env(it->first.c_str(), it->second.first ? it->second.second.c_str() : nullptr);
}

}  // namespace th
