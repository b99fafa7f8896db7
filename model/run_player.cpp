#include "model/run_player.h"

#include "common/log.h"
#include "model/downloader_model.h"
#include "utility/launch.h"
#include "utility/process.h"

const wchar_t kEmulatorExe[] = L"zozorede.exe";

namespace {

// Emulator main program, the two multi-instance managers and the crash reporter.
const wchar_t* const kEmulatorImages[] = {L"zozorede.exe", L"vxmultiplayer.exe", L"vxmultiplayerex.exe",
                                          L"vxreport.exe"};

// The version the system reports to this program (without a supported-OS manifest entry every
// system from Windows 8 on reports 6.2).
DWORD g_versionOverride[2] = {0, 0};

bool reportedVersion(DWORD& major, DWORD& minor) {
  if (g_versionOverride[0]) {
    major = g_versionOverride[0];
    minor = g_versionOverride[1];
    return true;
  }
  OSVERSIONINFOEXW ex;
  ZeroMemory(&ex, sizeof(ex));
  ex.dwOSVersionInfoSize = sizeof(ex);
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex))) {
    major = ex.dwMajorVersion;
    minor = ex.dwMinorVersion;
    return true;
  }
  OSVERSIONINFOW basic;
  ZeroMemory(&basic, sizeof(basic));
  basic.dwOSVersionInfoSize = sizeof(basic);
  if (GetVersionExW(&basic)) {
    major = basic.dwMajorVersion;
    minor = basic.dwMinorVersion;
    return true;
  }
  return false;
}

}  // namespace

void setReportedVersionForTesting(DWORD major, DWORD minor) {
  g_versionOverride[0] = major;
  g_versionOverride[1] = minor;
}

std::vector<std::wstring> emulatorImagesToStop(const std::map<std::wstring, DWORD>& running) {
  std::vector<std::wstring> names;
  for (const wchar_t* name : kEmulatorImages)
    if (running.count(name)) names.push_back(name);
  return names;
}

std::wstring launchArguments(const std::wstring& packageName) {
  if (packageName.empty()) return std::wstring();
  return L"downloadpackage=" + packageName + L"|package=" + packageName;
}

std::wstring joinInstallPath(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

void DownloaderModel::runPlayer(const std::wstring& args) {
  const std::wstring exe = joinInstallPath(installPath, kEmulatorExe);
  DWORD major = 0, minor = 0;
  // A system whose version cannot be read is treated as an old one: the shell always works.
  if (!reportedVersion(major, minor) || utility::launch::isBeforeWindows8(major, minor)) {
    utility::process::shell(exe, args, true, false);
    return;
  }
  VLOG("DownloaderModel::runPlayer", L"runPlayer no amdin");
  if (utility::launch::runWithoutAdmin(exe, args) == -1) {
    VLOG("DownloaderModel::runPlayer", L"runPlayer no amdin error %d", static_cast<int>(GetLastError()));
    utility::process::shell(exe, args, true, false);
  }
}

void DownloaderModel::launchPlayer() { runPlayer(launchArguments(packageName)); }

void DownloaderModel::stopEmulatorProcesses() {
  for (const std::wstring& name : emulatorImagesToStop(utility::launch::listProcesses())) {
    if (utility::process::execute(L"taskkill", L"/F /IM " + name + L" /T", false, 2000)) continue;
    // Some taskkill builds refuse the tree option; the processes of that name still have to go.
    if (utility::launch::listProcesses().count(name))
      utility::process::execute(L"taskkill", L"/F /IM " + name, false, 2000);
  }
}
