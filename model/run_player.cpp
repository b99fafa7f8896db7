#include "model/run_player.h"

#include "common/log.h"
#include "model/downloader_model.h"
#include "utility/launch.h"
#include "utility/process_tree.h"

const wchar_t kEmulatorExe[] = L"zozorede.exe";

namespace {

// How long the processes of one image name get to end.
const DWORD kStopWaitMs = 2000;

}  // namespace

const wchar_t* const kEmulatorImages[4] = {L"zozorede.exe", L"vxmultiplayer.exe", L"vxmultiplayerex.exe",
                                           L"vxreport.exe"};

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

bool DownloaderModel::runPlayer(const std::wstring& args) {
  const std::wstring exe = joinInstallPath(installPath, kEmulatorExe);
  VLOG("DownloaderModel::runPlayer", L"runPlayer no amdin");
  if (utility::launch::runWithoutAdmin(exe, args) == 0) return true;
  // No elevated fall-back: the user starts the emulator from its desktop shortcut instead.
  VLOG("DownloaderModel::runPlayer", L"runPlayer no amdin error %d", static_cast<int>(GetLastError()));
  return false;
}

bool DownloaderModel::launchPlayer() { return runPlayer(launchArguments(packageName)); }

void DownloaderModel::stopEmulatorProcesses() {
  // The processes are ended here rather than by taskkill: nothing is started, so no program of that
  // name (beside the installer, say) can run elevated, and the tree below each one goes too, as
  // taskkill's /T would end it.
  const std::map<std::wstring, DWORD> running = utility::processes::listProcesses();
  for (const std::wstring& name : emulatorImagesToStop(running))
    utility::processes::endProcessTree(name, kStopWaitMs, "DownloaderModel::stopEmulatorProcesses");
}
