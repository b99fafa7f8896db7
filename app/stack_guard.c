// The stack protector's guard value and failure routine for every program of this tree (GCC's
// -fstack-protector-strong; the top CMakeLists.txt links this object into each executable).
//
// GCC's own libssp would provide both, but its guard set-up opens a CryptoAPI provider at start-up
// (CryptAcquireContext loads rsaenh.dll): 30 to 120 ms before the first window under Wine. This guard
// is made as the MSVC runtime makes its /GS cookie, from values the process already has at hand (the
// time, the process and thread ids, the performance counter, the address of the stack), with no DLL
// loaded and no file read. A protected function that finds its canary overwritten ends the process at
// once: the fail-fast interrupt where the system has it (a crash report with the stack-overrun code),
// else TerminateProcess with that code. Nothing of the damaged frame runs again.
//
// Built without the stack protector itself: the guard changes while the constructor runs.
#include <windows.h>

#include <stdint.h>

uintptr_t __stack_chk_guard = 0;

#ifndef PF_FASTFAIL_AVAILABLE
#define PF_FASTFAIL_AVAILABLE 23
#endif
#ifndef STATUS_STACK_BUFFER_OVERRUN
#define STATUS_STACK_BUFFER_OVERRUN ((DWORD)0xC0000409L)
#endif
#define FAST_FAIL_STACK_COOKIE_CHECK_FAILURE 2

// Folds `value` into `hash` so that every bit of it reaches every bit of the result (the finaliser of
// MurmurHash3). XOR alone let values that move together cancel: the file time and Wine's performance
// counter count the same 100 ns steps, and the guards of processes started one after another shared
// all but a few bits (two of 24 were equal).
static uint32_t mixIn(uint32_t hash, uint32_t value) {
  hash ^= value;
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  hash ^= hash >> 16;
  return hash;
}

// Runs before any other constructor and before wWinMain, while no protected frame is live.
__attribute__((constructor(101))) static void veltro_stack_guard_setup(void) {
  FILETIME now;
  LARGE_INTEGER counter;
  GetSystemTimeAsFileTime(&now);
  QueryPerformanceCounter(&counter);
  uint32_t guard = mixIn(0x9E3779B9u, (uint32_t)(uintptr_t)&now);  // where the stack lies
  guard = mixIn(guard, now.dwLowDateTime);
  guard = mixIn(guard, now.dwHighDateTime);
  guard = mixIn(guard, GetCurrentProcessId());
  guard = mixIn(guard, GetCurrentThreadId());
  guard = mixIn(guard, GetTickCount());
  guard = mixIn(guard, counter.LowPart);
  guard = mixIn(guard, (uint32_t)counter.HighPart);
  guard = mixIn(guard, (uint32_t)(uintptr_t)&__stack_chk_guard);  // where the image lies
  // A zero byte first stops string copies at the canary; never all zero.
  guard &= ~(uint32_t)0xFF;
  __stack_chk_guard = guard ? (uintptr_t)guard : (uintptr_t)0x2B992D00u;
}

__attribute__((noreturn)) void __stack_chk_fail(void) {
  if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
    __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE));
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  for (;;) {
  }
}
