// The channel's open-id configuration: fetched on the player-URL worker (WinINet, then libcurl) and
// parsed into the game list and the model's channel settings.
#include "common/log.h"
#include "common/text.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"

namespace {
// Every channel reads the same configuration document.
const wchar_t kOpenIdConfigId[] = L"35058";
}  // namespace

void DownloaderModel::_getPackageByOpenID(GameList& games) {
  VLOG("DownloaderModel::_getPackageByOpenID", L"start get package.");
  const std::wstring url = ConfigImp::instance()->getOpenIdConfigUrl(kOpenIdConfigId);
  std::string body;
  bool fetched;
  {
    utility::CHttpDownloader downloader;
    fetched = downloader.download2memory(body, url);
  }
  if (!fetched) {
    body.clear();
    VLOG("DownloaderModel::_getPackageByOpenID", L"get package data by vtcurl ");
    VTCurlDownloader curl;
    if (!curl.downloadMemory(common::toAnsi(url), body)) body.clear();
  }
  if (!body.empty()) {
    parseAppList(body, games);
    parseCustomerSettings(body);
  }
  VLOG("DownloaderModel::_getPackageByOpenID", L"package is %s", packageName.c_str());
}
