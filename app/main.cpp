// Entry point: the order of start-up and teardown. Runs on the UI thread.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/download_impl.h"
#include "app/veltro_version.h"
#include "common/log.h"
#include "sysdll/system_dlls.h"
#include "ui/framework/window_base.h"
#include "utility/runable_thread.h"
#include "utility/ufile.h"
#include "utility/ui_dispatcher.h"

namespace {
// Ends the process at once, as a whole, after the log's last lines: for a run that leaves a thread
// running, whose locks the runtime's exit code and the system DLLs' detach code could meet.
void endWithoutTeardown(UINT exitCode) {
  common::finishLogFile();
  TerminateProcess(GetCurrentProcess(), exitCode);
}

// A system function that the system folder lacks ends the process, from whichever thread called it:
// say so in the log and to the user, then end the way a run with a thread left running ends.
void reportUnboundImport(const wchar_t* text) {
  VLOG("wWinMain", L"%s", text);
  MessageBoxW(nullptr, text, L"error", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  endWithoutTeardown(sysdll::kUnboundImportExitCode);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t* commandLine, int) {
  // The program runs elevated from a Downloads folder: before anything else, every DLL outside the
  // import table (KnownDLLs only) comes from the system folder, never from beside the executable.
  sysdll::restrictDllSearch();
  std::vector<std::wstring> unbound = sysdll::bindSystemImports();
  if (FAILED(CoInitialize(nullptr))) {
    MessageBoxW(nullptr, L"error", L"error1", MB_OK);
    return 0;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);

  const std::wstring dataDir = utility::ufile::makeDataDir(utility::ufile::appDataDir());
  common::installLogCallback();
  UiDispatcher::instance();
  if (!dataDir.empty()) common::initLogFile(dataDir + L"downloader.log");
  common::logVerbatim("wWinMain", __LINE__, L"\r\n\r\n start run");
  VLOG("wWinMain", L"version %s", VELTRO_VERSION_TEXT);
  for (const std::wstring& line : unbound) VLOG("wWinMain", L"system DLL %s", line.c_str());
  sysdll::setUnboundReporter(&reportUnboundImport);

  {
    DownloadImpl app;
    if (app.entrance(instance, commandLine)) {
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The skinned windows see keyboard messages first (Tab order, Enter, Esc).
        if (fw::WindowBase::preTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    // A second start has nothing to tear down; a run whose main window failed has.
    if (app.startedUp()) {
      app.releaseFont();
      app.shutdown();
      // Gives the other background threads time for their last writes.
      Sleep(1000);
    }
  }
  // A thread left running at its stop sits in a system call (a WinINet wait, a signature check) that
  // closing a handle does not end. The process then ends as a whole, at once: the exit code of the
  // runtime and the system DLLs' detach code would run under that thread, in whose locks it may sit.
  // A host lookup that a transfer left behind (stopped, or out of time) is such a thread too.
  const int leftRunning = RunableThread::leftRunning();
  const int lookupsLeft = DownloadImpl::hostLookupsLeftRunning();
  if (leftRunning > 0 || lookupsLeft > 0) {
    VLOG("wWinMain", L"%d worker thread(s) and %d host lookup(s) still running: the process ends without teardown",
         leftRunning, lookupsLeft);
    endWithoutTeardown(0);
  }
  common::finishLogFile();
  CoUninitialize();
  return 0;
}

// The standard library's default terminate handler prints the demangled type of the exception to a
// console this GUI program does not have, and brings the whole C++ name demangler (about 46 KB) into
// the executable for it. Ending at once is all it could usefully do here.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
