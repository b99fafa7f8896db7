// The WinINet connection of a download in pieces: CHttpClient with a sink that hands the answer on.
#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "net/http_downloader.h"
#include "net/range_fetch.h"
#include "utility/stop_token.h"

namespace net {

namespace {

// Hands CHttpClient's callbacks on to the receiver. It records what fetchRangeWinInet needs to
// classify the end: the stage and code of an error, and whether the receiver refused.
class ReceiverSink final : public utility::IHttpClientSink {
 public:
  ReceiverSink(IRangeReceiver& receiver, const utility::CHttpDownloader& client)
      : receiver_(receiver), client_(client) {}

  void onHttpError(int stage, int errorCode) override {
    stage_ = stage;
    code_ = errorCode;
  }
  // The head combines the status and length WinINet reports with the validators of the client's
  // last response.
  bool onHttpRecvHeader(int64_t contentLength, int status) override {
    const ResponseValidators& v = client_.lastResponse();
    AnswerHead head;
    head.status = status;
    head.contentLength = contentLength;
    head.etag = v.etag;
    head.lastModified = v.lastModified;
    head.contentRange = v.contentRange;
    head.acceptRanges = v.acceptRanges;
    // A non-2xx status is recorded as stage -1 with the status as code, yet the receiver still
    // sees the head and decides.
    if (status < 200 || status > 299) {
      // Classified as the file sink does: an error page is never read.
      stage_ = -1;
      code_ = status;
    }
    if (receiver_.onHead(head)) return true;
    refused_ = true;
    return false;
  }
  bool onHttpRecvData(const char* data, unsigned long count) override {
    // A stop request to the client ends the read before more bytes reach the receiver; it does not
    // count as a refusal.
    if (client_.stopRequested()) return false;
    if (receiver_.onBody(data, count)) return true;
    refused_ = true;
    return false;
  }
  void onHttpComplete() override {}

  int stage_ = 9999;
  int code_ = 0;
  bool refused_ = false;

 private:
  IRangeReceiver& receiver_;
  const utility::CHttpDownloader& client_;
};

}  // namespace

FetchResult fetchRangeWinInet(const RangeRequest& request, IRangeReceiver& receiver) {
  // A fresh client per request: its own internet handle, so connections share nothing.
  utility::CHttpDownloader client;
  if (request.askRange) {
    client.setHeader(L"Range", L"bytes=" + common::decimal(request.from) + L"-" +
                                   (request.to >= 0 ? common::decimal(request.to) : std::wstring()));
    if (!request.ifRange.empty())
      client.setHeader(L"If-Range", std::wstring(request.ifRange.begin(), request.ifRange.end()));
  }
  // A stop request of the worker aborts the transfer that is in progress on this client.
  utility::StopCallbackScope onStop([&client] { client.abortTransfer(); });
  ReceiverSink sink(receiver, client);
  // perform runs only when open succeeded; close runs either way.
  const bool ok = client.open(request.url, &sink) && client.perform();
  client.close();
  FetchResult result;
  result.stage = sink.stage_;
  result.code = sink.code_;
  using ReadEnd = utility::CHttpClient::ReadEnd;
  // A stop is checked before a refusal, so a transfer a stop ended reads as kStopped. kShort needs
  // the client to have seen the connection close early; anything else is kFailed.
  if (ok)
    result.end = FetchEnd::kComplete;
  else if (utility::currentThreadStopRequested() || client.stopRequested())
    result.end = FetchEnd::kStopped;
  else if (sink.refused_)
    result.end = FetchEnd::kRefused;
  else if (client.lastReadEnd() == ReadEnd::kClosedEarly)
    result.end = FetchEnd::kShort;
  else
    result.end = FetchEnd::kFailed;
  return result;
}

}  // namespace net
