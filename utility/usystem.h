// System facts and small shell actions. isVistaOrLater/is64BitSystem/newGuidString/systemFolder: any
// thread; bringToFront/openUrl: the UI thread.
#pragma once
#include <windows.h>

#include <string>

namespace utility {
namespace usystem {

bool isVistaOrLater();
bool is64BitSystem();
// A GUID as "XXXXXXXX_XXXX_xxxx_XXXX_XXXXXXXXXXXX" (third group lower case); empty on failure.
std::wstring newGuidString();
// Null on failure; when the mutex already existed and failIfExists is set, the handle is closed.
HANDLE createNamedMutex(const std::wstring& name, bool initialOwner, bool failIfExists);
void bringToFront(HWND window);
// Opens an http or https address in the user's browser as the desktop user (the shell's token); when
// that is not possible it is logged and not opened. Anything else (file:, UNC or local paths, other
// schemes) is logged and not opened. True when something was started.
bool openUrl(const std::wstring& url);
// The system folder ("C:\Windows\system32"), or empty.
std::wstring systemFolder();
// The rundll32 arguments that hand `url` (already checked) to the default browser.
std::wstring browserLaunchArguments(const std::wstring& url);

}  // namespace usystem
}  // namespace utility
