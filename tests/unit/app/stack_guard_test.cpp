// The stack protector of every program of this tree (app/stack_guard.c): a write past a protected
// buffer ends the process with STATUS_STACK_BUFFER_OVERRUN before the damaged function returns, a
// write within it changes nothing, and each process has a guard of its own, never zero, its first byte
// zero (a string copy cannot write the canary back). Run in the stand-in tests/fixtures/stack_smash.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace {

// The exit code of the stand-in with `args`, or STILL_ACTIVE when it did not end within 30 s.
DWORD runStandIn(const std::wstring& args) {
  const std::wstring exe = testing_support::fixtureDir() + L"stack_smash.exe";
  std::wstring command = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                      &pi)) {
    ADD_FAILURE() << "cannot start " << std::string(exe.begin(), exe.end()) << ": " << GetLastError();
    return STILL_ACTIVE;
  }
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TEST(StackGuard, AWritePastAProtectedBufferEndsTheProcess) {
  const struct {
    int bytes;
    DWORD exitCode;
  } cases[] = {{8, 0}, {16, 0}, {40, 0xC0000409u}, {200, 0xC0000409u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(runStandIn(L"fill " + std::to_wstring(c.bytes)), c.exitCode);
  }
}

// Processes started one after another: their times, counters and ids differ by a little, and the
// guard must still differ. (Mixed by XOR alone, the file time and Wine's performance counter, which
// count the same 100 ns steps, cancelled out: two of three processes had one guard now and then.)
TEST(StackGuard, EachProcessHasAGuardOfItsOwn) {
  const int kProcesses = 24;
  std::set<DWORD> guards;
  std::string seen;
  DWORD someSet = 0, someClear = 0;  // the bits one of the guards has set, and clear
  for (int i = 0; i < kProcesses; ++i) {
    const DWORD guard = runStandIn(L"guard");
    someSet |= guard;
    someClear |= ~guard;
    EXPECT_NE(guard, 0u);
    EXPECT_EQ(guard & 0xFFu, 0u);
    guards.insert(guard);
    char text[16];
    std::snprintf(text, sizeof(text), " %08lx", static_cast<unsigned long>(guard));
    seen += text;
  }
  EXPECT_EQ(guards.size(), static_cast<size_t>(kProcesses)) << "guards:" << seen;
  // Every bit above the zero byte varies between processes (a bit that never changes is one an
  // attacker need not guess; a well-mixed guard fails this less than 3 times in a million).
  EXPECT_EQ(someSet & someClear & 0xFFFFFF00u, 0xFFFFFF00u) << "guards:" << seen;
}

}  // namespace
