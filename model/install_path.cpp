// DownloaderModel::_calcInstallPath and the edition-4 switch: the proposed install folder from the
// registry, or the best fixed drive plus the edition's default folder. UI thread.
#include "model/install_path.h"

#include <windows.h>

#include "common/handles.h"
#include "common/log.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "utility/disk.h"
#include "utility/ufile.h"

namespace install_path {

std::wstring readInstallDir(const std::wstring& key) {
  common::ScopedRegKey handle;
  if (RegCreateKeyW(HKEY_CURRENT_USER, key.c_str(), handle.receive()) != ERROR_SUCCESS) return L"";
  // 2048 bytes for the value, plus one character that always stays null, whatever the value holds.
  wchar_t buffer[1025] = {};
  DWORD size = 2048;
  if (RegQueryValueExW(handle.get(), L"InstallDir", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return L"";
  return buffer;
}

}  // namespace install_path

void DownloaderModel::_calcInstallPath() {
  ConfigImp* config = ConfigImp::instance();
  if (!config->isPlayer4 && !config->isPlayer64) {
    if (config->language == L"tw")
      installPath = install_path::readInstallDir(L"Software\\Harlenco\\zozorede-tw");
    else if (config->language == L"kr")
      installPath = install_path::readInstallDir(L"Software\\Harlenco\\zozorede-kr");
  }
  if (installPath.empty()) installPath = install_path::readInstallDir(config->getRegistryKey());
  VLOG("DownloaderModel::_calcInstallPath", L"read from reg: path is %s", installPath.c_str());
  if (!installPath.empty()) {
    if (utility::ufile::fileExists(installPath + L"\\zozorede.exe")) {
      VLOG("DownloaderModel::_calcInstallPath", L"player exist");
      playerExists = true;
    }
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
