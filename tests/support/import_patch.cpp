/*
 * Finds the slot in this executable's import table that holds one imported function's address, and
 * overwrites it so the executable's calls through that import reach a replacement. ImportPatch
 * saves the slot's contents, writes the replacement and puts the saved value back when destroyed,
 * so two patches of the same slot must end in reverse order of creation.
 */
#include "import_patch.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace th {

namespace {

void write_slot(void** slot, void* value) {
  DWORD old;
  // The loader may leave the slot read-only, so it is made writable for the one store and its old
  // protection is then restored.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

void** import_slot(const char* dll, const char* name) {
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name;
       ++imp) {
    if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dll) != 0) continue;
    // The name table and the slot table run in parallel: entry i of one names the function whose
    // address entry i of the other holds.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to compare, so it is skipped.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

ImportPatch::ImportPatch(const char* dll, const char* name, void* replacement)
    : slot_(import_slot(dll, name)), original_(nullptr) {
  if (!slot_) {
    std::fprintf(stderr, "import patch: no import of %s!%s\n", dll, name);
    std::abort();
  }
  original_ = *slot_;
  write_slot(slot_, replacement);
}

ImportPatch::~ImportPatch() { write_slot(slot_, original_); }

}  // namespace th
