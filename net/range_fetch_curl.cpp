// The libcurl connection of a download in pieces: one easy handle per request with the package
// transfer's options, the answer's head read from its header lines, the body handed on, and the
// download's shared receive cap applied by waiting in the write callback.
#include <curl/curl.h>

#include "common/log.h"
#include "common/text.h"
#include "net/curl_error_text.h"
#include "net/curl_file_options.h"
#include "net/curl_global.h"
#include "net/curl_handles.h"
#include "net/range_fetch.h"
#include "net/rate_share.h"
#include "net/response_validators.h"
#include "utility/stop_token.h"

namespace net {

namespace {

struct CurlConnection {
  CURL* curl = nullptr;
  IRangeReceiver* receiver = nullptr;
  RateShare* rate = nullptr;
  utility::StopEvent* stop = nullptr;
  AnswerHead head;
  bool headGiven = false;
  bool refused = false;
};

size_t headerLine(CurlConnection* c, char* buffer, size_t count) {
  const std::string line(buffer, count);
  std::string value;
  if (line.compare(0, 5, "HTTP/") == 0) {
    c->head = AnswerHead();  // a new answer (after a redirect, say)
  } else if (headerLineValue(line, "ETag", value)) {
    c->head.etag = isUsableValidator(value) ? value : std::string();
  } else if (headerLineValue(line, "Last-Modified", value)) {
    c->head.lastModified = isUsableValidator(value) ? value : std::string();
  } else if (headerLineValue(line, "Content-Range", value)) {
    c->head.contentRange = value;
  } else if (headerLineValue(line, "Accept-Ranges", value)) {
    c->head.acceptRanges = _stricmp(value.c_str(), "bytes") == 0;
  }
  return count;
}

// The head goes to the receiver with the first byte of the body (libcurl knows the status and length
// by then); an answer without a body gives it when the transfer ends.
bool giveHead(CurlConnection& c) {
  if (c.headGiven) return !c.refused;
  c.headGiven = true;
  long status = 0;
  curl_easy_getinfo(c.curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(c.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  c.head.status = static_cast<int>(status);
  c.head.contentLength = length < 0 ? -1 : static_cast<int64_t>(length);
  if (!c.receiver->onHead(c.head)) c.refused = true;
  return !c.refused;
}

size_t body(CurlConnection* c, char* data, size_t count) {
  if (!giveHead(*c)) return 0;
  if (!c->receiver->onBody(data, count)) {
    c->refused = true;
    return 0;
  }
  if (c->rate) {
    // The whole download is ahead of its cap: this connection waits (a stop request ends the wait).
    const DWORD wait = c->rate->delayAfter(GetTickCount(), static_cast<int64_t>(count));
    if (wait > 0) {
      if (c->stop->handle())
        WaitForSingleObject(c->stop->handle(), wait);
      else
        Sleep(wait);
    }
  }
  return count;
}

// libcurl's callbacks are called from C: nothing may unwind through its frames. An exception (memory
// for an answer, say) ends this transfer as a refusal would.
size_t onHeaderLine(char* buffer, size_t size, size_t nitems, void* userp) {
  auto* c = static_cast<CurlConnection*>(userp);
  try {
    return headerLine(c, buffer, size * nitems);
  } catch (...) {
    VLOG("net::fetchRangeCurl", L"transfer ended: its answer header could not be taken");
    c->refused = true;
    return 0;
  }
}

size_t onBody(char* data, size_t size, size_t nmemb, void* userp) {
  auto* c = static_cast<CurlConnection*>(userp);
  try {
    return body(c, data, size * nmemb);
  } catch (...) {
    VLOG("net::fetchRangeCurl", L"transfer ended: its answer body could not be taken");
    c->refused = true;
    return 0;
  }
}

}  // namespace

FetchResult fetchRangeCurl(const RangeRequest& request, IRangeReceiver& receiver, const std::string& proxy,
                           RateShare* rate) {
  const char* const fn = "net::fetchRangeCurl";
  FetchResult result;
  const CurlTransferScope inside;  // before the handle: its clean-up is inside libcurl too
  ScopedCurl owner(curl_easy_init());
  if (!owner.get()) {
    VLOG(fn, L"curl init error");
    return result;
  }
  utility::StopEvent stop;
  CurlConnection c;
  c.curl = owner.get();
  c.receiver = &receiver;
  c.rate = rate;
  c.stop = &stop;
  const std::string url = common::toAnsi(request.url);
  ScopedCurlList headers;
  if (request.askRange) {
    const std::string range =
        std::to_string(request.from) + "-" + (request.to >= 0 ? std::to_string(request.to) : std::string());
    curl_easy_setopt(c.curl, CURLOPT_RANGE, range.c_str());
    if (isUsableValidator(request.ifRange)) {
      headers.reset(curl_slist_append(nullptr, ("If-Range: " + request.ifRange).c_str()));
      curl_easy_setopt(c.curl, CURLOPT_HTTPHEADER, headers.get());
    }
  }
  curl_easy_setopt(c.curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(c.curl, CURLOPT_HEADERDATA, &c);
  curl_easy_setopt(c.curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c.curl, CURLOPT_WRITEDATA, &c);
  CurlPeerCheck peer(c.curl, fn);
  peer.proxy = proxy;
  setFileTransferOptions(c.curl, url, proxy, peer);
  const CURLcode code = performStoppable(c.curl);
  // An error status ends the transfer before any body: the receiver still judges the answer.
  if ((code == CURLE_OK || code == CURLE_HTTP_RETURNED_ERROR) && !giveHead(c)) {
    result.end = FetchEnd::kRefused;
    return result;
  }
  if (code == CURLE_OK) {
    result.end = FetchEnd::kComplete;
  } else if (utility::currentThreadStopRequested()) {
    result.end = FetchEnd::kStopped;
  } else if (c.refused) {
    result.end = FetchEnd::kRefused;
  } else if (code == CURLE_PARTIAL_FILE) {
    result.end = FetchEnd::kShort;
  } else {
    // A refused certificate was logged in words by the check.
    const std::wstring text = peer.refused ? std::wstring(L"certificate refused") : common::fromAnsi(curlErrorText(code));
    VLOG(fn, L"curl download error %s %s", text.c_str(), request.url.c_str());
    result.end = FetchEnd::kFailed;
  }
  return result;
}

}  // namespace net
