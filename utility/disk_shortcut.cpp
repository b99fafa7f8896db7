// helper::disk::createShortcut: a shell link on the user's desktop.
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/log.h"
#include "common/safe_file.h"
#include "utility/system_folders.h"
#include "utility/unelevated_access.h"
#include "utility/disk.h"

namespace helper {
namespace disk {
namespace {
// {00021401-0000-0000-C000-000000000046}, declared here so no GUID library is needed.
const CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Releases a COM interface when the scope ends.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

// Read without the shell, which would record the folder under a key the user may have linked elsewhere.
std::wstring desktopFolder() {
  const std::wstring desktop = utility::systemfolders::userFolder(L"Desktop", L"Desktop");
  if (desktop.empty()) VLOG("helper::disk::createShortcut", L"install 1 of create shortcut failed!");
  return desktop;
}

// The link's bytes as the shell would save them to a file.
bool serialise(IShellLinkW* link, std::string& bytes) {
  Released<IPersistStream> persist;
  Released<IStream> stream;
  if (FAILED(link->QueryInterface(__uuidof(IPersistStream), reinterpret_cast<void**>(&persist.p))) || !persist.p ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p)) || !stream.p) {
    VLOG("helper::disk::createShortcut", L"install 4 of create shortcut failed!");
    return false;
  }
  HRESULT saved = persist.p->Save(stream.p, TRUE);
  LARGE_INTEGER zero = {};
  ULARGE_INTEGER size = {};
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(saved)) saved = stream.p->Seek(zero, STREAM_SEEK_CUR, &size);
  if (SUCCEEDED(saved)) saved = GetHGlobalFromStream(stream.p, &memory);
  if (FAILED(saved) || !memory || size.QuadPart > GlobalSize(memory)) {
    VLOG("helper::disk::createShortcut", L"save of create shortcut failed! 0x%08X", static_cast<unsigned>(saved));
    return false;
  }
  const void* data = GlobalLock(memory);
  if (data) bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size.QuadPart));
  GlobalUnlock(memory);
  return data != nullptr;
}

}  // namespace

// The desktop is the user's folder: IPersistFile::Save would open the link's path as it stands, so a
// link or junction planted under that name, or in place of the desktop, would have the elevated
// process write a file of its choice. The link is serialised into memory instead and written through
// the link-safe helper (a new file renamed over the name).
void createShortcut(const std::wstring& name, const std::wstring& iconPath, const std::wstring& workingDir,
                    const std::wstring& target, const std::wstring& arguments) {
  const std::wstring desktop = desktopFolder();
  if (!desktop.empty()) createShortcutIn(desktop, name, iconPath, workingDir, target, arguments);
}

void createShortcutIn(const std::wstring& desktop, const std::wstring& name, const std::wstring& iconPath,
                      const std::wstring& workingDir, const std::wstring& target, const std::wstring& arguments) {
  // The desktop's place comes from the user's registry too: pointed at all users' Startup folder, a
  // shortcut there would run for everyone who logs on. Only a folder the user could write goes.
  std::wstring why;
  if (!utility::unelevated::userMayAdd(desktop, FILE_ADD_FILE, why)) {
    VLOG("helper::disk::createShortcut", L"refused [%s]: %s", desktop.c_str(), why.c_str());
    return;
  }
  // Making the link has the shell look up the user's folders, which it records under the user's
  // registry in this (elevated) process's name: not through a key a user's program made a link to another.
  if (!utility::systemfolders::shellMayRecordFolders(why)) {
    VLOG("helper::disk::createShortcut", L"no shortcut: %s", why.c_str());
    return;
  }
  Released<IShellLinkW> link;
  if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                              reinterpret_cast<void**>(&link.p))) ||
      !link.p) {
    VLOG("helper::disk::createShortcut", L"install 3 of create shortcut failed!");
    return;
  }
  link.p->SetWorkingDirectory(workingDir.c_str());
  link.p->SetPath(target.c_str());
  if (!arguments.empty()) link.p->SetArguments(arguments.c_str());
  link.p->SetIconLocation(iconPath.c_str(), 0);
  std::string bytes;
  if (!serialise(link.p, bytes)) return;
  const std::wstring linkPath = desktop + L"\\" + name + L".lnk";
  if (common::safefile::replaceFile(linkPath, bytes.data(), bytes.size()) != common::safefile::Outcome::kDone)
    VLOG("helper::disk::createShortcut", L"save of create shortcut failed! error = %d %s",
         static_cast<int>(GetLastError()), linkPath.c_str());
}

}  // namespace disk
}  // namespace helper
