// The player-files worker (urlThread) and its parse task (UI thread): which package to download.
#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "model/player_url_parse.h"
#include "net/curl_downloader.h"
#include "rapidjson/document.h"

namespace {

bool isJsonObject(const std::string& body) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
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

  std::string body;
  bool fetched = urlDownloader.download2memory(body, primary);
  if (!fetched) {
    common::log(fn, __LINE__, L"download error! try: %s", secondary.c_str());
    body.clear();
    urlDownloader.reset();
    fetched = urlDownloader.download2memory(body, secondary);
    common::log(fn, __LINE__, L"try is sucess? %d", fetched ? 1 : 0);
  }
  if (!fetched && !urlThread.isStopRequested()) {
    common::log(fn, __LINE__, L"use curl");
    std::string answer;
    VTCurlDownloader curl;
    fetched = curl.downloadMemory(common::toAnsi(primary), answer) && isJsonObject(answer);
    if (fetched) body.swap(answer);
  }
  if (!fetched && !urlThread.isStopRequested()) {
    common::log(fn, __LINE__, L"use curl 2");
    std::string answer;
    VTCurlDownloader curl;
    fetched = curl.downloadMemory(common::toAnsi(secondary), answer);
    if (fetched) body.swap(answer);
  }
  if (!fetched) {
    common::log(fn, __LINE__, L"get play uer is error!");
    eventSink().addEvent(L"download_address_fail", {});
    playerUrlReady = true;
    return;
  }

  // Posted under the model's key, so a parse still queued when the model is torn down is dropped.
  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), makeRunable([model, body]() { model->_parsePlayerFiles(body); }));

  runFollowUpRequests();
}

void DownloaderModel::runFollowUpRequests() {
  if (urlThread.isStopRequested()) return;
  if (gameList.empty()) _getPackageByOpenID(gameList);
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
