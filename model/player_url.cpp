// The player-files worker (urlThread) and its parse task (UI thread): which package to download.
#include <windows.h>

#include <memory>

#include "common/log.h"
#include "config/config_imp.h"
#include "model/channel_settings.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "model/json_parse.h"
#include "model/player_url_parse.h"
#include "net/route_transfers.h"
#include "net/transfer_chain.h"

namespace {

bool isJsonObject(const std::string& body) {
  rapidjson::Document doc;
  json::parse(doc, body.data(), body.size());
  return !doc.HasParseError() && doc.IsObject();
}

playerfiles::Edition currentEdition() {
  const ConfigImp* config = ConfigImp::instance();
  if (config->isPlayer4) return playerfiles::Edition::k4;
  if (config->isPlayer64) return playerfiles::Edition::k64;
  if (config->isPlayer9) return playerfiles::Edition::k9;
  return playerfiles::Edition::k3;
}

}  // namespace

void DownloaderModel::_threadGetPlayerUrl() {
  const char* const fn = "DownloaderModel::_threadGetPlayerUrl";
  common::log(fn, __LINE__, L"start get player url");
  const std::wstring primary = ConfigImp::instance()->getPlayerFilesUrl();
  const std::wstring secondary = ConfigImp::instance()->getPlayerFilesSpareUrl();
  common::log(fn, __LINE__, L"url:%s", primary.c_str());

  // The answers of the WinINet routes and of the last route are checked by the parse task; libcurl on
  // the primary address must deliver a JSON object, or the last route still gets its chance.
  std::string body;
  net::TransferHooks hooks;
  hooks.beforeRoute = [&](size_t index, const net::TransferRoute& route) {
    if (index == 1) {
      common::log(fn, __LINE__, L"download error! try: %s", route.url.c_str());
      urlDownloader.reset();
    } else if (index == 2) {
      common::log(fn, __LINE__, L"use curl");
    } else if (index == 3) {
      common::log(fn, __LINE__, L"use curl 2");
    }
  };
  hooks.afterTransfer = [&](size_t index, const net::TransferRoute&, const net::RouteResult& result) {
    if (index == 1) common::log(fn, __LINE__, L"try is sucess? %d", result.transferred ? 1 : 0);
  };
  hooks.accept = [&](size_t index, const net::TransferRoute&) {
    return index != 2 || isJsonObject(body) ? net::Acceptance::kAccept : net::Acceptance::kNextRoute;
  };
  // A stop request (shutdown) ends the chain before its next route starts.
  hooks.stopRequested = [&]() { return urlThread.isStopRequested(); };
  const net::TransferOutcome outcome =
      net::runTransferChain(net::fourRoutes(primary, secondary), net::memoryTransfer(urlDownloader, body), hooks);
  if (outcome.stopped) {
    // The run ends (or the model goes): no route failed, nothing to report.
    common::log(fn, __LINE__, L"player files request stopped");
    playerUrlReady = true;
    return;
  }
  const bool fetched = outcome.ok;
  if (!fetched) {
    common::log(fn, __LINE__, L"get play uer is error!");
    eventSink().addEvent(L"download_address_fail", {});
    playerUrlReady = true;
    return;
  }

  // Posted under the model's key, so a parse still queued when the model is torn down is dropped.
  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), [model, body]() { model->_parsePlayerFiles(body); });

  runFollowUpRequests();
}

void DownloaderModel::runFollowUpRequests() {
  if (urlThread.isStopRequested()) return;
  // gameList is set before this worker starts (games of the command line) and otherwise only by the
  // task posted below, after this read.
  if (gameList.empty()) {
    struct Answer {
      GameList games;
      ChannelSettings settings;
      bool hasSettings = false;
    };
    auto answer = std::make_shared<Answer>();
    answer->hasSettings = _getPackageByOpenID(answer->games, answer->settings);
    DownloaderModel* model = this;
    UiDispatcher::instance().post(ownerKey(), [model, answer]() {
      model->gameList.insert(model->gameList.end(), answer->games.begin(), answer->games.end());
      if (answer->hasSettings) model->setChannelSettings(answer->settings);
    });
  }
  if (urlThread.isStopRequested()) return;
  _threadReqOpenid();
  if (urlThread.isStopRequested()) return;
  _threadCustomerInfo();
}

void DownloaderModel::_parsePlayerFiles(const std::string& body) {
  const char* const fn = "DownloaderModel::_parsePlayerFiles";
  common::log(fn, __LINE__, L"start parse data");

  playerfiles::ServerData data;
  data.playerUrl = playerUrl;
  data.playerSpareUrl = playerSpareUrl;
  data.playerVersion = playerVersion;
  data.playerMd5 = playerMd5;
  data.player4Url = player4Url;
  data.player4SpareUrl = player4SpareUrl;
  data.player4Version = player4Version;
  data.player4Md5 = player4Md5;
  playerfiles::ParseResult parsed =
      playerfiles::applyPlayerFiles(body, currentEdition(), languageCode, data);
  if (!parsed.isObject) {
    common::log(fn, __LINE__, L"error parse");
    eventSink().addEvent(L"download_address_fail", {});
    playerUrlReady = true;
    return;
  }
  playerUrl = data.playerUrl;
  playerSpareUrl = data.playerSpareUrl;
  playerVersion = data.playerVersion;
  playerMd5 = data.playerMd5;
  player4Url = data.player4Url;
  player4SpareUrl = data.player4SpareUrl;
  player4Version = data.player4Version;
  player4Md5 = data.player4Md5;
  packageMd5 = data.editionMd5;
  if (parsed.hasJumpUrl) ConfigImp::instance()->setJumpUrl(parsed.jumpUrl);

  playerUrlReady = true;
  if (playerSpareUrl.empty()) playerSpareUrl = playerUrl;
  common::log(fn, __LINE__, L"version:%s url:%s spare url:%s", playerVersion.c_str(), playerUrl.c_str(),
              playerSpareUrl.c_str());
}
