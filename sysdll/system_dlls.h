// Loading DLLs from the system folder only, and binding the thunks through which the program calls
// system DLLs outside KnownDLLs. restrictDllSearch and bindSystemImports: the UI thread, first thing
// in wWinMain, before any other thread exists. loadSystemDll and the resolver: any thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "sysdll/import_table.h"

namespace sysdll {

// Exit code of a process that called a function its system folder lacks (ERROR_PROC_NOT_FOUND).
constexpr unsigned kUnboundImportExitCode = 127;

// Makes every later load by name, ours and the system DLLs' own, look in the system folder only:
// never beside the executable or in the current folder.
void restrictDllSearch();

// Loads `dllName`, a bare file name such as L"wininet.dll", from the system folder only. Null (with
// the last error set) when it is not there or the name carries a path.
HMODULE loadSystemDll(const wchar_t* dllName);

// Binds every thunk of `tables` now. Returns one line per DLL or function the system folder lacks;
// those thunks stay unbound and end the process with a message if they are ever called.
std::vector<std::wstring> bindImportTables(const VeltroImportTable* const* tables, unsigned count);
// The program's own tables (sysdll/system_imports.txt) but those marked "on-first-call", and the DLLs
// those load later on their own.
std::vector<std::wstring> bindSystemImports();

// How a call to an unbound function is reported before the process ends with
// kUnboundImportExitCode. The reporter runs on the calling thread, whichever it is, and must keep
// what must not be lost (the log): the process then ends at once, without the runtime's exit code or
// the DLLs' detach code. The default writes the text to standard error and the debugger.
using UnboundReporter = void (*)(const wchar_t* text);
void setUnboundReporter(UnboundReporter reporter);

}  // namespace sysdll
