#include "sysdll/system_dlls.h"

#include <cstring>
#include <cwchar>

extern "C" {
extern const VeltroImportTable* const veltro_import_tables_system[];
extern const unsigned veltro_import_table_count_system;
}

namespace sysdll {
namespace {

void defaultReporter(const wchar_t* text) {
  OutputDebugStringW(text);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  char narrow[1024];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow - 2, nullptr, nullptr);
  if (n <= 0) return;
  narrow[n - 1] = '\n';
  DWORD written = 0;
  WriteFile(err, narrow, static_cast<DWORD>(n), &written, nullptr);
}

// DLLs that the bound system DLLs load later on their own (gdiplus: windowscodecs). A loader that
// resolves such a load without the default directories (Wine's delay loads, Windows without
// SetDefaultDllDirectories) looks beside the executable first; once loaded from the system folder
// here, the later load finds the module already there.
const wchar_t* const kLoadedLaterBySystemDlls[] = {L"windowscodecs.dll"};

UnboundReporter volatile reporter = &defaultReporter;

std::wstring missingText(const VeltroImportTable& table, unsigned index, DWORD error) {
  const char* name = table.functionNames[index];
  return std::wstring(name, name + strlen(name)) + L" in " + table.dllName +
         L": not found in the system folder (error " + std::to_wstring(error) + L")";
}

}  // namespace

void restrictDllSearch() {
  // Looked up at run time: Vista and Windows 7 without its loader update lack it, and there only the
  // import table (KnownDLLs alone) and the explicit loads below keep planted DLLs out.
  using SetDirsFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto setDirs = reinterpret_cast<SetDirsFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

HMODULE loadSystemDll(const wchar_t* dllName) {
  if (!dllName || !*dllName || wcspbrk(dllName, L"\\/:")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module = LoadLibraryExW(dllName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // The search flags are unknown to this loader: a full path names the one file, and its own
  // imports are then looked up in its folder first.
  wchar_t dir[MAX_PATH];
  UINT length = GetSystemDirectoryW(dir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::wstring path = std::wstring(dir, length) + L"\\" + dllName;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::vector<std::wstring> bindImportTables(const VeltroImportTable* const* tables, unsigned count) {
  std::vector<std::wstring> missing;
  for (unsigned t = 0; t < count; ++t) {
    const VeltroImportTable& table = *tables[t];
    HMODULE module = loadSystemDll(table.dllName);
    if (!module) {
      missing.push_back(std::wstring(table.dllName) + L": not loaded from the system folder (error " +
                        std::to_wstring(GetLastError()) + L")");
      continue;
    }
    for (unsigned k = 0; k < table.count; ++k) {
      FARPROC address = GetProcAddress(module, table.functionNames[k]);
      if (address) {
        table.bound[k] = reinterpret_cast<void*>(address);
      } else {
        missing.push_back(missingText(table, k, GetLastError()));
      }
    }
  }
  return missing;
}

std::vector<std::wstring> bindSystemImports() {
  std::vector<std::wstring> missing = bindImportTables(veltro_import_tables_system, veltro_import_table_count_system);
  for (const wchar_t* name : kLoadedLaterBySystemDlls) {
    if (!loadSystemDll(name)) {
      missing.push_back(std::wstring(name) + L": not loaded from the system folder (error " +
                        std::to_wstring(GetLastError()) + L")");
    }
  }
  return missing;
}

void setUnboundReporter(UnboundReporter newReporter) { reporter = newReporter ? newReporter : &defaultReporter; }

}  // namespace sysdll

extern "C" void* veltro_resolve_import(const VeltroImportTable* table, unsigned index) {
  HMODULE module = sysdll::loadSystemDll(table->dllName);
  FARPROC address = module ? GetProcAddress(module, table->functionNames[index]) : nullptr;
  if (!address) {
    // Jumping on would call address 0 with the caller's arguments: end here, saying what is missing.
    std::wstring text = L"This program cannot go on: " +
                        sysdll::missingText(*table, index, GetLastError());
    sysdll::reporter(text.c_str());
    ExitProcess(sysdll::kUnboundImportExitCode);
  }
  InterlockedExchangePointer(&table->bound[index], reinterpret_cast<void*>(address));
  return reinterpret_cast<void*>(address);
}
