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

// DLLs that a system DLL of our list loads later on its own, through loads that do not follow the
// default directories under Wine (its delay imports resolve by plain name): gdiplus loads
// windowscodecs when it first decodes an image; wintrust loads imagehlp, which imports dbghelp,
// when it first checks a signature. Such a load looks beside the executable first, so a planted
// dbghelp.dll there was loaded into the elevated process. Loaded from the system folder together
// with the DLL that needs them, the later load finds them already there.
const struct {
  const wchar_t* dll;
  const wchar_t* loadedLater;
} kLoadedLater[] = {
    {L"gdiplus.dll", L"windowscodecs.dll"},
    {L"wintrust.dll", L"imagehlp.dll"},
    {L"wintrust.dll", L"dbghelp.dll"},
};

// "(error N)": the narrow conversion, not std::to_wstring, which brings the C runtime's wide printf.
std::wstring errorSuffix(DWORD error) {
  const std::string digits = std::to_string(error);
  return L" (error " + std::wstring(digits.begin(), digits.end()) + L")";
}

std::wstring notLoadedText(const wchar_t* dllName, DWORD error) {
  return std::wstring(dllName) + L": not loaded from the system folder" + errorSuffix(error);
}

// Loads `dllName` and what it loads later on its own from the system folder; a companion that is
// missing is noted in `missing` (when given) and does not stop the DLL itself.
HMODULE loadListedDll(const wchar_t* dllName, std::vector<std::wstring>* missing) {
  for (const auto& pair : kLoadedLater) {
    if (_wcsicmp(pair.dll, dllName) != 0) continue;
    if (!sysdll::loadSystemDll(pair.loadedLater) && missing) {
      missing->push_back(notLoadedText(pair.loadedLater, GetLastError()));
    }
  }
  return sysdll::loadSystemDll(dllName);
}

UnboundReporter volatile reporter = &defaultReporter;

std::wstring missingText(const VeltroImportTable& table, unsigned index, DWORD error) {
  const char* name = table.functionNames[index];
  return std::wstring(name, name + strlen(name)) + L" in " + table.dllName +
         L": not found in the system folder" + errorSuffix(error);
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
    HMODULE module = loadListedDll(table.dllName, &missing);
    if (!module) {
      missing.push_back(notLoadedText(table.dllName, GetLastError()));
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
  std::vector<const VeltroImportTable*> atStart;
  for (unsigned t = 0; t < veltro_import_table_count_system; ++t) {
    if (veltro_import_tables_system[t]->bindAtStart) atStart.push_back(veltro_import_tables_system[t]);
  }
  return bindImportTables(atStart.data(), static_cast<unsigned>(atStart.size()));
}

void setUnboundReporter(UnboundReporter newReporter) { reporter = newReporter ? newReporter : &defaultReporter; }

}  // namespace sysdll

extern "C" void* veltro_resolve_import(const VeltroImportTable* table, unsigned index) {
  HMODULE module = sysdll::loadListedDll(table->dllName, nullptr);
  FARPROC address = module ? GetProcAddress(module, table->functionNames[index]) : nullptr;
  if (!address) {
    // Jumping on would call address 0 with the caller's arguments: end here, saying what is missing.
    std::wstring text = L"This program cannot go on: " +
                        sysdll::missingText(*table, index, GetLastError());
    sysdll::reporter(text.c_str());
    // Not ExitProcess: the call may come from any thread while others sit inside their own calls (a
    // WinINet wait, a signature check), and the runtime's exit code and the DLLs' detach code would
    // then run under them, in whose locks they may sit. The process ends as a whole, at once, as a run
    // that leaves a thread running does.
    TerminateProcess(GetCurrentProcess(), sysdll::kUnboundImportExitCode);
    ExitProcess(sysdll::kUnboundImportExitCode);  // not reached
  }
  InterlockedExchangePointer(&table->bound[index], reinterpret_cast<void*>(address));
  return reinterpret_cast<void*>(address);
}
