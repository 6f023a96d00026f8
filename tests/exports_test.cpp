// The export table and the imports of the deliverable, read from the loaded image.
#include <algorithm>
#include <set>
#include <string>
#include "fixture.h"

namespace {

// Follows the DOS header's e_lfanew offset to the NT headers and returns one data directory. The
// index is an IMAGE_DIRECTORY_ENTRY_* constant, and the VirtualAddress it holds is relative to the
// module base, which for a loaded module is its handle.
const IMAGE_DATA_DIRECTORY& directory(HMODULE m, int index) {
  auto* base = reinterpret_cast<const uint8_t*>(m);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->OptionalHeader.DataDirectory[index];
}

// The cast through unsigned char keeps std::tolower defined for bytes above 127, so import names
// compare however the image spells their case.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

using ExportsTest = LibraryTest;

TEST_F(ExportsTest, ExactlyTheTenNamesWithTheirOrdinals) {
  auto* base = reinterpret_cast<const uint8_t*>(lib.module);
  auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      base + directory(lib.module, IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
  // AddressOfNames and AddressOfNameOrdinals are parallel arrays of NumberOfNames entries. A
  // stored ordinal is an index biased by Base, so the public ordinal is ordinals[i] + Base.
  auto* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  auto* ordinals = reinterpret_cast<const WORD*>(base + exp->AddressOfNameOrdinals);
  std::set<std::pair<std::string, unsigned>> got;
  for (DWORD i = 0; i < exp->NumberOfNames; ++i)
    got.insert({reinterpret_cast<const char*>(base + names[i]), unsigned(ordinals[i] + exp->Base)});
  std::set<std::pair<std::string, unsigned>> want = {
      {"vl_create_context", 1}, {"vl_execute", 2},      {"vl_finish_frame", 3},
      {"vl_free_context", 4},   {"vl_log", 5},          {"vl_move_window", 6},
      {"vl_protocol_version", 7}, {"vl_swap_buffers", 8}, {"uni_init", 9},
      {"uni_resolve", 10}};
  EXPECT_EQ(got, want);
  // NumberOfFunctions is the size of the address table, so ten here rules out any export beyond
  // the ten names, including one reachable by ordinal only.
  EXPECT_EQ(exp->NumberOfFunctions, 10u);
}

TEST_F(ExportsTest, ImportsOnlySystemLibraries) {
  auto* base = reinterpret_cast<const uint8_t*>(lib.module);
  auto* imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
      base + directory(lib.module, IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                        "opengl32.dll", "glu32.dll",  "msvcrt.dll"};
  int count = 0;
  // The descriptor array ends with an all-zero entry, found here by its zero Name.
  for (; imp->Name; ++imp, ++count) {
    std::string name = lower(reinterpret_cast<const char*>(base + imp->Name));
    // rfind from position 0 is a prefix test, which admits any api-ms-win- API set contract.
    EXPECT_TRUE(system.count(name) || name.rfind("api-ms-win-", 0) == 0) << name;
  }
  // Keeps the test from passing on an empty import table.
  EXPECT_GT(count, 0);
}

TEST_F(ExportsTest, InitAndVersionAnswerAtAnyTime) {
  EXPECT_EQ(lib.uni_init(), 0);
  EXPECT_EQ(lib.vl_protocol_version(), 9u);
  EXPECT_EQ(lib.uni_init(), 0);
  // uni_resolve is a data cell, so it is dereferenced. Calling uni_init twice leaves
  // th::guest_resolve in it.
  EXPECT_EQ(*lib.uni_resolve, reinterpret_cast<void*>(&th::guest_resolve));
}

TEST(ExportsLoadState, ResolverCellIsAZeroedWritablePointer) {
  HMODULE m = LoadLibraryA(th::dll_path().c_str());
  ASSERT_TRUE(m);
  // For a data export, GetProcAddress returns the cell's own address rather than code.
  void** cell = reinterpret_cast<void**>(GetProcAddress(m, "uni_resolve"));
  ASSERT_TRUE(cell);
  EXPECT_EQ(*cell, nullptr);
  // Pointer alignment lets one store fill the whole cell.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % sizeof(void*), 0u);
  // The cell lies in a section of data: writable, not executable, and with
  // room for a whole pointer.
  auto* base = reinterpret_cast<const uint8_t*>(m);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  // The cell is held whole by a section when [rva, rva + sizeof(void*)) lies inside
  // [VirtualAddress, VirtualAddress + VirtualSize). VirtualSize also counts zero-filled space that
  // the file doesn't store.
  uintptr_t rva = reinterpret_cast<const uint8_t*>(cell) - base;
  bool found = false;
  for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (rva < section->VirtualAddress ||
        rva + sizeof(void*) > section->VirtualAddress + section->Misc.VirtualSize)
      continue;
    found = true;
    EXPECT_TRUE(section->Characteristics & IMAGE_SCN_MEM_WRITE);
    EXPECT_FALSE(section->Characteristics & IMAGE_SCN_MEM_EXECUTE);
  }
  EXPECT_TRUE(found);
  // Balances the LoadLibraryA above.
  FreeLibrary(m);
}
