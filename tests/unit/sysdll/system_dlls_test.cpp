// The generated thunks and their binding from the system folder: every function of the program's
// list binds, a thunk binds itself on its first call, and one that cannot bind ends the process.
#include <gtest/gtest.h>

#include <windows.h>
#include <winver.h>

#include <string>

#include "sysdll/system_dlls.h"

extern "C" {
extern const VeltroImportTable* const veltro_import_tables_system[];
extern const unsigned veltro_import_table_count_system;
extern const VeltroImportTable* const veltro_import_tables_test[];
__declspec(dllimport) int WINAPI VeltroAbsentFunction(int);
}

namespace {

std::wstring lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
  return s;
}

std::wstring systemDir() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return lower(std::wstring(dir, n)) + L"\\";
}

std::wstring moduleFolder(HMODULE module) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring p = lower(std::wstring(path, n));
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

void expectBoundFromTheSystemFolder(const VeltroImportTable& table) {
  HMODULE module = GetModuleHandleW(table.dllName);
  ASSERT_NE(module, nullptr) << table.dllName;
  EXPECT_EQ(moduleFolder(module), systemDir());
  for (unsigned k = 0; k < table.count; ++k) {
    EXPECT_EQ(table.bound[k], reinterpret_cast<void*>(GetProcAddress(module, table.functionNames[k])))
        << table.functionNames[k];
  }
}

}  // namespace

// Start-up binds every DLL of the list but those left to their first call, which stay on their
// resolver stubs; every listed function of every DLL is there to bind from the system folder.
TEST(SystemDlls, StartUpBindsAllButTheFirstCallDllsAndEveryListedFunctionBinds) {
  EXPECT_TRUE(sysdll::bindSystemImports().empty());
  unsigned leftToFirstCall = 0;
  for (unsigned t = 0; t < veltro_import_table_count_system; ++t) {
    const VeltroImportTable& table = *veltro_import_tables_system[t];
    if (table.bindAtStart) {
      expectBoundFromTheSystemFolder(table);
      continue;
    }
    ++leftToFirstCall;
    for (unsigned k = 0; k < table.count; ++k) {
      HMODULE module = GetModuleHandleW(table.dllName);
      FARPROC real = module ? GetProcAddress(module, table.functionNames[k]) : nullptr;
      EXPECT_NE(table.bound[k], reinterpret_cast<void*>(real)) << table.functionNames[k] << " bound at start-up";
    }
  }
  EXPECT_GT(leftToFirstCall, 0u);

  EXPECT_TRUE(sysdll::bindImportTables(veltro_import_tables_system, veltro_import_table_count_system).empty());
  for (unsigned t = 0; t < veltro_import_table_count_system; ++t) {
    expectBoundFromTheSystemFolder(*veltro_import_tables_system[t]);
  }
}

TEST(SystemDlls, AThunkBindsItselfOnItsFirstCall) {
  const VeltroImportTable& version = *veltro_import_tables_test[0];
  wchar_t kernel[MAX_PATH];
  GetModuleFileNameW(GetModuleHandleW(L"kernel32.dll"), kernel, MAX_PATH);
  DWORD handle = 0;
  EXPECT_GT(GetFileVersionInfoSizeW(kernel, &handle), 0u);
  HMODULE module = GetModuleHandleW(L"version.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(moduleFolder(module), systemDir());
  EXPECT_EQ(version.bound[0], reinterpret_cast<void*>(GetProcAddress(module, "GetFileVersionInfoSizeW")));
}

TEST(SystemDlls, OnlyBareNamesAreLoaded) {
  const wchar_t* const rejected[] = {L"", L"..\\version.dll", L"C:\\windows\\system32\\version.dll",
                                     L"sub/version.dll", L"C:version.dll"};
  for (const wchar_t* name : rejected) {
    EXPECT_EQ(sysdll::loadSystemDll(name), nullptr) << std::string(name, name + wcslen(name));
  }
  EXPECT_NE(sysdll::loadSystemDll(L"version.dll"), nullptr);
}

TEST(SystemDllsDeathTest, AFunctionTheSystemLacksEndsTheProcessNamingIt) {
  const VeltroImportTable& absent = *veltro_import_tables_test[1];
  EXPECT_TRUE(sysdll::bindImportTables(veltro_import_tables_test + 1, 1).size() == 1u);
  EXPECT_EXIT(VeltroAbsentFunction(1), testing::ExitedWithCode(sysdll::kUnboundImportExitCode),
              "VeltroAbsentFunction in veltro_absent_test.dll: not found in the system folder");
  EXPECT_NE(absent.bound[0], nullptr);
}
