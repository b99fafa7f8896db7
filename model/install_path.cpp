// DownloaderModel::_calcInstallPath and the edition-4 switch: the proposed install folder from the
// registry (only where the emulator is installed), or the best fixed drive plus the edition's default
// folder. UI thread.
#include "model/install_path.h"

#include <windows.h>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "model/run_player.h"
#include "utility/disk.h"
#include "utility/user_key.h"

namespace install_path {

std::wstring readInstallDir(const std::wstring& key) {
  common::ScopedRegKey handle;
  // Created when missing, but never through a registry link the user planted on the way.
  std::wstring why;
  if (utility::userkey::open(key, KEY_QUERY_VALUE, true, handle, why) != ERROR_SUCCESS) {
    if (!why.empty()) VLOG("DownloaderModel::_calcInstallPath", L"refused [HKEY_CURRENT_USER\\%s]: %s", key.c_str(), why.c_str());
    return L"";
  }
  // 2048 bytes for the value, plus one character that always stays null, whatever the value holds.
  wchar_t buffer[1025] = {};
  DWORD size = 2048;
  if (RegQueryValueExW(handle.get(), L"InstallDir", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return L"";
  return buffer;
}

bool holdsEmulator(const std::wstring& folder, std::wstring& why) {
  common::safefile::Folder opened;
  const common::safefile::Outcome outcome = opened.open(folder);
  if (outcome != common::safefile::Outcome::kDone) {
    why = outcome == common::safefile::Outcome::kFailed ? L"no such folder" : common::safefile::describe(outcome);
    return false;
  }
  common::ScopedFile emulator;
  if (common::safefile::openFileIn(opened, kEmulatorExe, FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   common::safefile::Create::kExisting, emulator) != common::safefile::Outcome::kDone) {
    why = L"no emulator there";
    return false;
  }
  return true;
}

}  // namespace install_path

namespace {

// "InstallDir" of `key` when it names a folder that holds the emulator: any program of the user can
// write that value, and the elevated process installs into the folder it names, so a folder without
// the emulator (the all-users Startup folder, the Windows folder) is not proposed. Empty otherwise.
std::wstring registryFolder(const std::wstring& key) {
  const std::wstring folder = install_path::readInstallDir(key);
  VLOG("DownloaderModel::_calcInstallPath", L"read from reg: path is %s", folder.c_str());
  if (folder.empty()) return folder;
  std::wstring why;
  if (install_path::holdsEmulator(folder, why)) return folder;
  VLOG("DownloaderModel::_calcInstallPath", L"folder from reg not used: %s: %s", folder.c_str(), why.c_str());
  return std::wstring();
}

}  // namespace

void DownloaderModel::_calcInstallPath() {
  ConfigImp* config = ConfigImp::instance();
  if (!config->isPlayer4 && !config->isPlayer64) {
    if (config->language == L"tw")
      installPath = registryFolder(L"Software\\Harlenco\\zozorede-tw");
    else if (config->language == L"kr")
      installPath = registryFolder(L"Software\\Harlenco\\zozorede-kr");
  }
  if (installPath.empty()) installPath = registryFolder(config->getRegistryKey());
  if (!installPath.empty()) {
    VLOG("DownloaderModel::_calcInstallPath", L"player exist");
    playerExists = true;
    return;
  }
  const std::wstring root = helper::disk::bestInstallDrive(recommendedPathOnSsd);
  const std::wstring path = root + config->getInstallFolderName();
  installPath = path;
  recommendedPath = path;
  VLOG("DownloaderModel::_calcInstallPath", L"get install path from MaxFreeSpace: %s", installPath.c_str());
}

bool DownloaderModel::switchToPlayer4() {
  ConfigImp* config = ConfigImp::instance();
  if (!config->isPlayer64 && !config->isPlayer9) return false;
  config->setPlayer4();
  installPath.clear();
  _calcInstallPath();
  playerVersion = player4Version;
  playerUrl = player4Url;
  playerSpareUrl = player4SpareUrl;
  // The package now comes from the edition-4 URLs: the MD5 it must have comes with them.
  packageMd5 = player4Md5;
  return true;
}
