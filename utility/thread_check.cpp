#include "utility/thread_check.h"

#include <atomic>
#include <cstdio>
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
  const DWORD current = GetCurrentThreadId();
  if (ui == 0 || ui == current) return;
  char text[256];
  std::snprintf(text, sizeof text, "%s called on thread %lu, not on the UI thread %lu", where ? where : "?",
                static_cast<unsigned long>(current), static_cast<unsigned long>(ui));
  // On the error stream for a console (a test), and in the log, whose writer is joined first: the
  // abort would otherwise end the process with the line still pending.
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  common::log(where, __LINE__, L"%S", text);
  common::finishLogFile();
  std::abort();
#else
  (void)where;
#endif
}

}  // namespace utility
