// Entry point: the order of start-up and teardown. Runs on the UI thread.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>

#include <cstdlib>

#include "app/download_impl.h"
#include "app/start_up_resources.h"
#include "common/log.h"
#include "ui/framework/window_base.h"
#include "utility/ufile.h"
#include "utility/ui_dispatcher.h"

namespace {
// The program runs elevated from a Downloads folder: load DLLs only from System32 so that a DLL
// planted next to the executable is never picked up. Looked up at run time for older systems.
void restrictDllSearch() {
  using SetDirsFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto setDirs = reinterpret_cast<SetDirsFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t* commandLine, int) {
  restrictDllSearch();
  if (FAILED(CoInitialize(nullptr))) {
    MessageBoxW(nullptr, L"error", L"error1", MB_OK);
    return 0;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);

  std::wstring dataDir = utility::ufile::appDataDir() + L"\\vtdownloader_en\\";
  if (!utility::ufile::fileExists(dataDir)) utility::ufile::makeDir(dataDir);
  common::installLogCallback();
  UiDispatcher::instance();
  common::initLogFile(dataDir + L"downloader.log");
  VLOG("wWinMain", L"\r\n\r\n start run");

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
      app::releaseStartUpResources(app.fontFileName());
      app.shutdown();
      // Gives the log writer (500 ms cycle) and other background threads time for their last writes.
      Sleep(1000);
    }
  }
  CoUninitialize();
  return 0;
}

// The standard library's default terminate handler prints the demangled type of the exception to a
// console this GUI program does not have, and brings the whole C++ name demangler (about 46 KB) into
// the executable for it. Ending at once is all it could usefully do here.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
