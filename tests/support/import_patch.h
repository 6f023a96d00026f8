// Redirects one of this executable's imports (e.g. opengl32's glPixelStorei)
// for the lifetime of the object, so that a white-box test can watch the
// calls the library's linked code makes. Calls reach the replacement only.
#pragma once
#include <windows.h>

namespace th {

// The import slot of `dll`!`name` in this executable, or null.
void** import_slot(const char* dll, const char* name);

class ImportPatch {
 public:
  // Aborts the test process when the executable does not import the name.
  ImportPatch(const char* dll, const char* name, void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;
  // What the slot held before: the real entry point.
  void* original() const { return original_; }

 private:
  void** slot_;
  void* original_;
};

}  // namespace th
