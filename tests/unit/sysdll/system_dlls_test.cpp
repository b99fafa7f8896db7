// The generated thunks and their binding from the system folder: every function of the program's
// list binds, a thunk binds itself on its first call, and one that cannot bind ends the process.
#include <gtest/gtest.h>

#include <windows.h>
#include <winver.h>

#include <cstdio>
#include <string>
#include <thread>

#include "common/log.h"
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

namespace {

// The folder of the test below, shared by the test and the child process of its death test (which
// inherits the variable, so both name the same files).
std::wstring unboundTestFolder() {
  wchar_t value[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"VELTRO_UNBOUND_TEST_DIR", value, MAX_PATH) == 0) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring dir = std::wstring(base) + L"veltro_unbound_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                       std::to_wstring(GetTickCount());
    CreateDirectoryW(dir.c_str(), nullptr);
    SetEnvironmentVariableW(L"VELTRO_UNBOUND_TEST_DIR", dir.c_str());
    return dir + L"\\";
  }
  return std::wstring(value) + L"\\";
}

// A line left in the C runtime's buffer of an open stream: the runtime's detach code writes it when the
// process goes through ExitProcess; a process that ends at once leaves the file empty.
void leaveBufferedLine(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"w");
  if (!f) return;
  setvbuf(f, nullptr, _IOFBF, 4096);
  fputs("runtime teardown ran\n", f);
}

// The reporter the installer installs, less its box: a log line, then the log's last lines written.
void logAndFinish(const wchar_t* text) {
  VLOG("wWinMain", L"%s", text);
  common::finishLogFile();
}

std::string readAll(const std::wstring& path) {
  std::string bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(f);
  return bytes;
}

}  // namespace

// A call that cannot bind may come from any worker while others sit inside their own calls: after the
// reporter (which keeps the log), the process ends at once, with no detach code run under those
// threads, and the log holds the reporter's line.
TEST(SystemDllsDeathTest, AnUnboundCallFromAWorkerEndsTheProcessAtOnceAfterTheReporter) {
  const std::wstring dir = unboundTestFolder();
  const std::wstring logPath = dir + L"downloader.log";
  const std::wstring marker = dir + L"detached";
  EXPECT_TRUE(sysdll::bindImportTables(veltro_import_tables_test + 1, 1).size() == 1u);
  EXPECT_EXIT(
      {
        leaveBufferedLine(marker);
        common::installLogCallback();
        common::initLogFile(logPath);
        sysdll::setUnboundReporter(&logAndFinish);
        // A second thread stays inside a wait of its own meanwhile.
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread waiting([never] { WaitForSingleObject(never, INFINITE); });
        std::thread caller([] { VeltroAbsentFunction(1); });
        caller.join();
        waiting.join();
      },
      testing::ExitedWithCode(sysdll::kUnboundImportExitCode), "");
  EXPECT_NE(readAll(logPath).find("VeltroAbsentFunction in veltro_absent_test.dll: not found in the system folder"),
            std::string::npos);
  EXPECT_EQ(readAll(marker), "") << "the runtime's teardown ran";
  DeleteFileW(logPath.c_str());
  DeleteFileW(marker.c_str());
  RemoveDirectoryW(dir.substr(0, dir.size() - 1).c_str());
  SetEnvironmentVariableW(L"VELTRO_UNBOUND_TEST_DIR", nullptr);
}
