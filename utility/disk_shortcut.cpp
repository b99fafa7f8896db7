// helper::disk::createShortcut: a shell link on the user's desktop.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/log.h"
#include "utility/disk.h"

namespace helper {
namespace disk {
namespace {
// {00021401-0000-0000-C000-000000000046}, declared here so no GUID library is needed.
const CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}  // namespace

void createShortcut(const std::wstring& name, const std::wstring& iconPath, const std::wstring& workingDir,
                    const std::wstring& target, const std::wstring& arguments) {
  LPITEMIDLIST folderId = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &folderId)) || !folderId) {
    VLOG("helper::disk::createShortcut", L"install 1 of create shortcut failed!");
    return;
  }
  wchar_t desktop[MAX_PATH] = {};
  if (!SHGetPathFromIDListW(folderId, desktop)) {
    VLOG("helper::disk::createShortcut", L"install 2 of create shortcut failed!");
    CoTaskMemFree(folderId);
    return;
  }
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                              reinterpret_cast<void**>(&link))) ||
      !link) {
    VLOG("helper::disk::createShortcut", L"install 3 of create shortcut failed!");
    CoTaskMemFree(folderId);
    return;
  }
  IPersistFile* file = nullptr;
  if (FAILED(link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file))) || !file) {
    VLOG("helper::disk::createShortcut", L"install 4 of create shortcut failed!");
    link->Release();
    CoTaskMemFree(folderId);
    return;
  }
  link->SetWorkingDirectory(workingDir.c_str());
  link->SetPath(target.c_str());
  if (!arguments.empty()) link->SetArguments(arguments.c_str());
  link->SetIconLocation(iconPath.c_str(), 0);
  const std::wstring linkPath = std::wstring(desktop) + L"\\" + name + L".lnk";
  HRESULT saved = file->Save(linkPath.c_str(), TRUE);
  if (FAILED(saved))
    VLOG("helper::disk::createShortcut", L"save of create shortcut failed! 0x%08X %s",
         static_cast<unsigned>(saved), linkPath.c_str());
  file->Release();
  link->Release();
  CoTaskMemFree(folderId);
}

}  // namespace disk
}  // namespace helper
