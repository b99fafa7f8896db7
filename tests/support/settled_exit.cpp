#include "tests/support/settled_exit.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace testing_support {
namespace {

// Threads seen starting (attach) and ending (detach), by id. Ids are reused only after a thread has
// ended, and an ended thread leaves the process's thread list, so stale entries do no harm.
SRWLOCK g_lock = SRWLOCK_INIT;
std::set<DWORD>* g_started = nullptr;
std::set<DWORD>* g_ending = nullptr;
DWORD g_lastEventTick = 0;  // when a thread last started or began to end
bool g_anyEvent = false;

// A thread's start and end go on past what Windows reports (its attach notification comes under the
// loader's lock, before the thread's own code; its handle is signalled before Wine takes down its
// stacks): the program ends only after this long without a thread starting or ending.
const DWORD kQuietMs = 200;

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH && reason != DLL_THREAD_DETACH) return;
  const DWORD id = GetCurrentThreadId();
  AcquireSRWLockExclusive(&g_lock);
  if (!g_started) {
    g_started = new std::set<DWORD>;
    g_ending = new std::set<DWORD>;
  }
  if (reason == DLL_THREAD_ATTACH) {
    g_started->insert(id);
    g_ending->erase(id);
  } else {
    g_ending->insert(id);
  }
  g_lastEventTick = GetTickCount();
  g_anyEvent = true;
  ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace
}  // namespace testing_support

// Called by the loader on every thread's start and end (the executable's TLS callbacks).
extern "C" __attribute__((section(".CRT$XLS"), used)) const PIMAGE_TLS_CALLBACK veltro_settled_exit_callback =
    testing_support::onThreadEvent;

namespace testing_support {
namespace {

// Why a thread of this process is not settled, or null when it is.
const char* unsettled(DWORD id) {
  bool started = false, ending = false;
  AcquireSRWLockShared(&g_lock);
  if (g_started) {
    started = g_started->count(id) != 0;
    ending = g_ending->count(id) != 0;
  }
  ReleaseSRWLockShared(&g_lock);
  if (!started) return "starting";
  if (!ending) return nullptr;
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
  if (!thread) return nullptr;  // gone
  const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended ? nullptr : "ending";
}

}  // namespace

bool waitForThreadsToSettle(unsigned timeoutMs) {
  const DWORD begin = GetTickCount();
  for (;;) {
    const char* why = nullptr;
    DWORD who = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more && !why; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
      why = unsettled(entry.th32ThreadID);
      who = entry.th32ThreadID;
    }
    CloseHandle(snapshot);
    if (!why) {
      AcquireSRWLockShared(&g_lock);
      const bool quiet = !g_anyEvent || GetTickCount() - g_lastEventTick >= kQuietMs;
      ReleaseSRWLockShared(&g_lock);
      if (quiet) return true;
      why = "just started or ended";
    }
    if (GetTickCount() - begin >= timeoutMs) {
      std::printf("test program ends with thread %lu still %s\n", static_cast<unsigned long>(who), why);
      return false;
    }
    Sleep(2);
  }
}

namespace {

// Every test program ends once none of its threads is starting or ending.
class SettledExit : public ::testing::Environment {
 public:
  // The main thread's GoogleTest watcher thread starts now, rather than at a first SCOPED_TRACE that
  // may come moments before the end.
  void SetUp() override { SCOPED_TRACE("settled exit"); }
  void TearDown() override { waitForThreadsToSettle(10000); }
};
::testing::Environment* const kSettledExit = ::testing::AddGlobalTestEnvironment(new SettledExit);

}  // namespace
}  // namespace testing_support
