// A debug check that a call comes from the UI thread (the thread that created the UiDispatcher).
// Active in test builds (VELTRO_THREAD_CHECKS, set on this library by the build when tests are built):
// a call from another thread is written to the error stream and the log and ends the process (abort),
// so the fault cannot go unseen.
// Elsewhere it does nothing. Any thread.
#pragma once
#include <windows.h>

namespace utility {

// Recorded once by the dispatcher at its creation; 0 before.
void setUiThreadId(DWORD id);
void checkUiThread(const char* where);

}  // namespace utility
