#include "utility/thread_check.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  // Composed without printf, which would bring the C runtime's formatting engine into test builds.
  const std::string text = std::string(where ? where : "?") + " called on thread " + std::to_string(current) +
                           ", not on the UI thread " + std::to_string(ui);
  // On the error stream for a console (a test), and in the log, whose writer is joined first: the
  // abort would otherwise end the process with the line still pending.
  std::fputs((text + "\n").c_str(), stderr);
  std::fflush(stderr);
  common::log(where, __LINE__, L"%S", text.c_str());
  common::finishLogFile();
  std::abort();
#else
  (void)where;
#endif
}

}  // namespace utility
