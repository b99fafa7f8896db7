#include "utility/thread_check.h"

#include <atomic>
#include <cstdlib>

#include "common/log.h"

namespace utility {

namespace {
std::atomic<DWORD> g_uiThreadId{0};
}

void setUiThreadId(DWORD id) { g_uiThreadId = id; }

void checkUiThread(const char* where) {
#ifdef VELTRO_THREAD_CHECKS
  const DWORD ui = g_uiThreadId.load();
  if (ui == 0 || ui == GetCurrentThreadId()) return;
  common::log(where, __LINE__, L"called on thread %lu, not on the UI thread %lu",
              static_cast<unsigned long>(GetCurrentThreadId()), static_cast<unsigned long>(ui));
  std::abort();
#else
  (void)where;
#endif
}

}  // namespace utility
