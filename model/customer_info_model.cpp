// The channel's server documents as model operations: the customer-information and machine-channel
// requests (player-URL worker thread, which posts what they bring to the UI thread) and the channel
// settings of the open-id package document into the model (UI thread).
#include "common/log.h"
#include "common/text.h"
#include "config/config_imp.h"
#include "model/customer_info.h"
#include "model/downloader_model.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "utility/stop_token.h"

namespace {

// WinINet first; when it fails, "error 1111" and one libcurl fetch whose result is not judged.
// Empty, and logged as a stop, when the worker was asked to stop meanwhile.
std::string fetchWithFallback(utility::CHttpDownloader& downloader, const std::wstring& url, const char* function) {
  std::string answer;
  if (!downloader.download2memory(answer, url)) {
    if (utility::currentThreadStopRequested()) {
      common::log(function, __LINE__, L"request stopped");
      return std::string();
    }
    common::log(function, __LINE__, L"error 1111");
    answer.clear();
    VTCurlDownloader curl;
    curl.downloadMemory(common::toAnsi(url), answer);
  }
  return answer;
}

}  // namespace

void DownloaderModel::_threadCustomerInfo() {
  VLOG("DownloaderModel::_threadCustomerInfo", L"start get curstomer info");
  const std::wstring url = ConfigImp::instance()->getCustomerInfoUrl();
  std::string answer = fetchWithFallback(customerDownloader, url, "DownloaderModel::_threadCustomerInfo");
  if (urlThread.isStopRequested()) return;

  std::string language = common::toAnsi(fontInfo.code);
  if (language.empty()) language = "en";
  customer_info::CustomerInfo info = customer_info::parseCustomerInfo(answer, language);
  if (!info.isObject) {
    VLOG("DownloaderModel::_threadCustomerInfo", L"customer usrl is not json");
    return;
  }
  // The error boxes and the finish page read these on the UI thread: they are set there.
  if (info.hasInstallError) postText(&DownloaderModel::installErrorText, info.installError);
  if (info.hasCustomerLink) postText(&DownloaderModel::customerLink, info.customerLink);
}

void DownloaderModel::postText(std::wstring DownloaderModel::*member, const std::wstring& value) {
  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), [model, member, value]() { model->*member = value; });
}

void DownloaderModel::_threadReqOpenid() {
  // The identifier may come from a file or a registry value of the user's: it goes into the URL encoded.
  const std::wstring url = ConfigImp::instance()->getChannelApiUrl() + common::percentEncode(analytics.getPCID());
  VLOG("DownloaderModel::_threadReqOpenid", L"%s ", url.c_str());
  std::string answer;
  {
    utility::CHttpDownloader downloader;
    answer = fetchWithFallback(downloader, url, "DownloaderModel::_threadReqOpenid");
  }
  if (urlThread.isStopRequested()) return;
  customer_info::ChannelAnswer parsed = customer_info::parseChannelAnswer(answer);
  switch (parsed.status) {
    case customer_info::ChannelStatus::NotJson:
      VLOG("DownloaderModel::_threadReqOpenid", L"it is not json");
      return;
    case customer_info::ChannelStatus::CodeNotRight:
      VLOG("DownloaderModel::_threadReqOpenid", L"code not right");
      return;
    case customer_info::ChannelStatus::Ok:
      // Taken into the install's inputs on the UI thread: it is set there.
      if (!parsed.channel.empty()) postText(&DownloaderModel::machineChannel, parsed.channel);
      return;
  }
}

void DownloaderModel::setChannelSettings(const ChannelSettings& settings) {
  launchH = settings.launchH;
  launchV = settings.launchV;
  title = settings.title;
  runApp = settings.runApp;
  qqLink = settings.qqLink;
  shortcutName = settings.shortcutName;
  shortcutUrl = settings.shortcutUrl;
  heapSize = settings.heapSize;
  showAd = settings.showAd;
  cleanModel = settings.cleanModel;
  runAppStore = settings.runAppStore;
  rootEnabled = settings.rootEnabled;
}

void DownloaderModel::parseAppList(const std::string& text, GameList& list) {
  customer_info::appendAppList(text, list);
}
