// The channel's open-id configuration: fetched on the player-URL worker (WinINet, then libcurl) and
// parsed into a game list and channel settings of the caller's, which posts them to the model.
#include "common/log.h"
#include "config/config_imp.h"
#include "model/customer_info.h"
#include "model/downloader_model.h"
#include "net/http_downloader.h"
#include "net/route_transfers.h"
#include "net/transfer_chain.h"

namespace {
// Every channel reads the same configuration document.
const wchar_t kOpenIdConfigId[] = L"35058";
}  // namespace

bool DownloaderModel::_getPackageByOpenID(GameList& games, ChannelSettings& settings) {
  VLOG("DownloaderModel::_getPackageByOpenID", L"start get package.");
  const std::wstring url = ConfigImp::instance()->getOpenIdConfigUrl(kOpenIdConfigId);
  // WinINet, then libcurl on the same address; the body stays empty when both fail.
  std::string body;
  utility::CHttpDownloader downloader;
  net::TransferHooks hooks;
  hooks.beforeRoute = [](size_t index, const net::TransferRoute&) {
    if (index == 1) VLOG("DownloaderModel::_getPackageByOpenID", L"get package data by vtcurl ");
  };
  hooks.stopRequested = [this]() { return urlThread.isStopRequested(); };
  const std::vector<net::TransferRoute> routes = {{net::Transport::kWinInet, url, false},
                                                  {net::Transport::kLibcurl, url, false}};
  if (!net::runTransferChain(routes, net::memoryTransfer(downloader, body), hooks).ok) body.clear();
  bool hasSettings = false;
  if (!body.empty()) {
    parseAppList(body, games);
    hasSettings = customer_info::applyCustomerSettings(body, settings);
  }
  VLOG("DownloaderModel::_getPackageByOpenID", L"package is %s", packageName.c_str());
  return hasSettings;
}
