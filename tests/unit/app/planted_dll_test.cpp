// DLL planting: a DLL dropped beside the installer under a system DLL's name must never be loaded.
// Under Wine, the override NAME=native,builtin (WINEDLLOVERRIDES, or per program in the registry as
// here, since a child process takes its overrides from there and not from the environment block)
// makes the loader prefer such a file, as Windows does for every DLL outside KnownDLLs. The planted
// DLL leaves "<name>.dll.loaded" behind when loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/unit/app/installer_run.h"
#include "utility/ufile.h"

namespace {

// The names of tests/fixtures/planted_names.txt (shared with the scenario that plants them over a
// whole run; the file says how they were chosen).
const wchar_t* const kCheckedNames[] = {
#include "planted_names.inc"
};

// Wine loads these before wWinMain, from the imports of its own user32, advapi32, ole32 and shell32,
// so no program can keep them out; the installer run leaves them out and the bare program shows why.
// Planted copies of the first group stop a program from starting before the second group loads.
const wchar_t* const kLoadedByWineFirst[] = {L"imm32", L"sechost", L"version"};
const wchar_t* const kLoadedByWineThen[] = {L"combase", L"rpcrt4", L"shcore", L"uxtheme"};

std::wstring fixture(const wchar_t* name) { return testing_support::fixtureDir() + name; }

// Wine's overrides for one program (by file name) while it exists: "native,builtin" for each name.
class NativeFirstOverrides {
 public:
  template <size_t N>
  NativeFirstOverrides(const std::wstring& exeName, const wchar_t* const (&names)[N])
      : key_(L"Software\\Wine\\AppDefaults\\" + exeName) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr);
    EXPECT_EQ(rc, ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) return;
    static const wchar_t kOrder[] = L"native,builtin";
    for (const wchar_t* name : names) {
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder);
    }
    RegCloseKey(key);
  }
  ~NativeFirstOverrides() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  NativeFirstOverrides(const NativeFirstOverrides&) = delete;
  NativeFirstOverrides& operator=(const NativeFirstOverrides&) = delete;

 private:
  std::wstring key_;
};

// Copies `exe` as `copyName` and the planted DLL under every name into `dir`.
template <size_t N>
void plant(const testing_support::TempDir& dir, const std::wstring& exe, const std::wstring& copyName,
           const wchar_t* const (&names)[N]) {
  EXPECT_TRUE(CopyFileW(exe.c_str(), dir.file(copyName).c_str(), FALSE)) << GetLastError();
  for (const wchar_t* name : names) {
    EXPECT_TRUE(CopyFileW(fixture(L"planted.dll").c_str(), dir.file(std::wstring(name) + L".dll").c_str(), FALSE));
  }
}

bool markerExists(const testing_support::TempDir& dir, const wchar_t* name) {
  return utility::ufile::fileExists(dir.file(std::wstring(name) + L".dll.loaded"));
}

std::string narrow(const wchar_t* text) { return std::string(text, text + wcslen(text)); }

}  // namespace

TEST(PlantedDll, NoneBesideTheInstallerIsLoaded) {
  testing_support::TempDir dir;
  // A name of its own, so that the overrides touch no other run.
  const std::wstring copyName = L"veltro-planted-test.exe";
  plant(dir, installer_run::installerUnderTest(), copyName, kCheckedNames);
  NativeFirstOverrides overrides(copyName, kCheckedNames);
  installer_run::RunResult run = installer_run::runUntilWindowThenClose(dir.file(copyName));
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(run.log.find("):\r\n\r\n start run\r\n"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("system DLL"), std::string::npos) << "a system DLL failed to bind:\n" << run.log;
  for (const wchar_t* name : kCheckedNames) {
    EXPECT_FALSE(markerExists(dir, name)) << "the planted " << narrow(name) << ".dll was loaded";
  }
}

// Lets a process started with DEBUG_ONLY_THIS_PROCESS run to its end; an exception it does not
// handle, or a run longer than `timeoutMs`, ends it. Only the markers matter, not how it ended.
void runToExitAsDebugger(HANDLE process, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  bool terminated = false;
  for (;;) {
    DEBUG_EVENT event = {};
    if (!WaitForDebugEvent(&event, 500)) {
      if (!terminated && GetTickCount() - start > timeoutMs) {
        ADD_FAILURE() << "the bare program did not end";
        TerminateProcess(process, 1);
        terminated = true;
      }
      continue;
    }
    DWORD status = DBG_CONTINUE;
    if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile) {
      CloseHandle(event.u.CreateProcessInfo.hFile);
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile) {
      CloseHandle(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
      status = DBG_EXCEPTION_NOT_HANDLED;
      if (!event.u.Exception.dwFirstChance && !terminated) {
        TerminateProcess(process, 1);
        terminated = true;
      }
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return;
  }
}

// Runs the bare program with `names` planted beside it; returns the names whose markers are missing.
template <size_t N>
std::vector<std::wstring> notLoadedBesideTheBareProgram(const wchar_t* const (&names)[N]) {
  testing_support::TempDir dir;
  const std::wstring copyName = L"veltro-planted-bare.exe";
  plant(dir, fixture(L"known_imports_only.exe"), copyName, names);
  NativeFirstOverrides overrides(copyName, names);
  std::wstring cmd = L"\"" + dir.file(copyName) + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // Started under this test as its debugger: the planted files export nothing, so Wine's own start-up
  // code may crash the program, and an unhandled exception would otherwise start Wine's crash
  // debugger, which can outlive the run and hold the test's output open.
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &si, &pi)) {
    ADD_FAILURE() << "CreateProcessW " << GetLastError();
    return {};
  }
  runToExitAsDebugger(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::vector<std::wstring> missing;
  for (const wchar_t* name : names) {
    if (!markerExists(dir, name)) missing.push_back(name);
  }
  return missing;
}

TEST(PlantedDll, WineLoadsTheLeftOutNamesBeforeAnyCodeOfAProgramRuns) {
  std::vector<std::wstring> missing = notLoadedBesideTheBareProgram(kLoadedByWineFirst);
  for (const std::wstring& name : notLoadedBesideTheBareProgram(kLoadedByWineThen)) missing.push_back(name);
  for (const std::wstring& name : missing) {
    ADD_FAILURE() << "Wine no longer loads " << narrow(name.c_str())
                  << ".dll before wWinMain: move it to kCheckedNames";
  }
}
