#include "net/curl_downloader.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/log.h"
#include "common/text.h"
#include "net/answer_limit.h"
#include "net/curl_error_text.h"
#include "net/curl_file_options.h"
#include "net/curl_global.h"
#include "net/curl_handles.h"
#include "net/curl_peer_check.h"
#include "net/curl_progress.h"
#include "net/path_file.h"
#include "net/system_proxy.h"
#include "net/url_for_log.h"
#include "utility/stop_token.h"

namespace {

const long kConnectTimeoutMs = 4000;
// Documents and posts are small: a short total bound. A package has none, so that a steady slow link
// finishes in one route; a connection that delivers nothing is given up by the low-speed rule instead.
const long kRequestTimeoutMs = 8000;
// A transfer that receives nothing for about 30 s has stalled: libcurl averages the speed over the
// last 5 s, so the speed falls below one byte per second about 5 s after the last byte and the
// 25 s below it end the transfer some 30 s after that byte.
const long kLowSpeedLimitBytesPerS = 1;
const long kLowSpeedTimeS = 25;
const long kFileMaxRedirects = 5;

// Answer bytes of one memory or post call; no terminating NUL, `size` is authoritative.
struct MemoryChunk {
  char* memory = nullptr;
  size_t size = 0;
  ~MemoryChunk() { free(memory); }
};

struct ProgressContext {
  uint32_t lastReportTick = 0;
  int64_t resumeBase = 0;
  VTCurlDownloader::ProgressCallback onProgress;
};

size_t appendToChunk(const char* logName, const char* contents, size_t size, size_t nmemb, void* userp) {
  auto* chunk = static_cast<MemoryChunk*>(userp);
  size_t realsize = 0;
  size_t newSize = std::numeric_limits<size_t>::max();
  if (nmemb == 0 || size <= std::numeric_limits<size_t>::max() / nmemb) {
    realsize = size * nmemb;
    if (realsize <= std::numeric_limits<size_t>::max() - chunk->size) newSize = chunk->size + realsize;
  }
  if (!net::answerFits(chunk->size, realsize)) {
    common::log(logName, __LINE__, L"answer stopped after %d bytes, more than 4 MiB", static_cast<int>(chunk->size));
    return 0;  // libcurl ends the transfer with a write error: the route failed
  }
  char* grown = newSize == std::numeric_limits<size_t>::max() ? nullptr
                                                               : static_cast<char*>(realloc(chunk->memory, newSize ? newSize : 1));
  if (!grown) {
    common::log(logName, __LINE__, L"not enough memory error %d", static_cast<int>(GetLastError()));
    return 0;
  }
  chunk->memory = grown;
  if (realsize) memcpy(chunk->memory + chunk->size, contents, realsize);
  chunk->size += realsize;
  return realsize;
}

size_t WriteMemoryCallback(char* contents, size_t size, size_t nmemb, void* userp) {
  return appendToChunk("WriteMemoryCallback", contents, size, nmemb, userp);
}

size_t WriteMemoryCallbackPost(char* contents, size_t size, size_t nmemb, void* userp) {
  return appendToChunk("WriteMemoryCallbackPost", contents, size, nmemb, userp);
}

// One pass of downloadFile: the answer's headers as they arrive, and the check made before the first
// byte is written.
struct FileTransfer {
  net::IDownloadFile* file = nullptr;
  CURL* curl = nullptr;
  int64_t resumeBase = 0;
  net::ResponseValidators answer;
  bool started = false;
  bool rangeMismatch = false;
  const VTCurlDownloader::StartCallback* onStarted = nullptr;
};

size_t headerCallback(char* buffer, size_t size, size_t nitems, void* userp) {
  auto* t = static_cast<FileTransfer*>(userp);
  const size_t count = size * nitems;
  std::string line(buffer, count);
  if (line.compare(0, 5, "HTTP/") == 0) {
    t->answer = net::ResponseValidators();  // a new answer (after a redirect, say)
  } else if (net::headerLineValue(line, "ETag", t->answer.etag)) {
    if (!net::isUsableValidator(t->answer.etag)) t->answer.etag.clear();
  } else if (net::headerLineValue(line, "Last-Modified", t->answer.lastModified)) {
    if (!net::isUsableValidator(t->answer.lastModified)) t->answer.lastModified.clear();
  } else {
    net::headerLineValue(line, "Content-Range", t->answer.contentRange);
  }
  return count;
}

size_t writeFileCallback(void* contents, size_t size, size_t nmemb, void* userp) {
  auto* t = static_cast<FileTransfer*>(userp);
  if (!t->started) {
    t->started = true;
    if (t->resumeBase > 0 && !net::contentRangeStartsAt(t->answer.contentRange, t->resumeBase)) {
      t->rangeMismatch = true;
      return 0;  // ends the transfer; the file is started again
    }
    if (t->onStarted && *t->onStarted) {
      curl_off_t length = -1;
      curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      (*t->onStarted)(t->resumeBase, length < 0 ? -1 : t->resumeBase + length, t->answer);
    }
    // The file goes on after the part the request continued (or starts anew).
    if (!t->file->restart(t->resumeBase)) return 0;
  }
  if (nmemb != 0 && size > std::numeric_limits<DWORD>::max() / nmemb) return 0;
  const size_t count = size * nmemb;
  if (!t->file->append(static_cast<const char*>(contents), count)) return 0;
  return count;
}

// The only way this callback ends a transfer: the worker running it was asked to stop. Progress
// figures themselves never abort anything.
int stopCallback(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return utility::currentThreadStopRequested() ? 1 : 0;
}

int progressCallback(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  if (utility::currentThreadStopRequested()) return 1;
  auto* ctx = static_cast<ProgressContext*>(clientp);
  uint32_t now = GetTickCount();
  int percent = net::curlProgressToReport(now, ctx->lastReportTick, ctx->resumeBase, static_cast<double>(dltotal),
                                          static_cast<double>(dlnow), static_cast<bool>(ctx->onProgress));
  if (percent != net::kNoProgressReport) {
    ctx->lastReportTick = now;
    ctx->onProgress(percent);
  }
  return 0;
}

std::wstring widen(const char* text) { return common::fromAnsi(text ? std::string(text) : std::string()); }

void logTransferError(const char* function, CURLcode code, const std::string& url, const std::string& proxy,
                      const net::CurlPeerCheck& peer) {
  // A stop ends a transfer in its progress callback, or by shutting its connection down (libcurl then
  // reports what a closed connection means where it was): either way it is a stop.
  if (code != CURLE_OK && utility::currentThreadStopRequested()) {
    common::log(function, __LINE__, L"curl transfer stopped %s", net::urlForLog(url).c_str());
    return;
  }
  const std::wstring text = peer.refused ? std::wstring(L"certificate refused (") +
                                               net::certificateProblemText(peer.verdict.problem) + L")"
                                         : widen(net::curlErrorText(code).c_str());
  if (proxy.empty())
    common::log(function, __LINE__, L"curl download error %s %s", text.c_str(), net::urlForLog(url).c_str());
  else
    common::log(function, __LINE__, L"curl download error %s %s through proxy %s", text.c_str(),
                net::urlForLog(url).c_str(), common::fromAnsi(proxy).c_str());
}

void setStallLimit(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimitBytesPerS);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTimeS);
}

// Always set, empty for none: unset, libcurl would take a proxy from the environment ("http_proxy",
// "no_proxy"), which any program of the user controls.
void setProxyOptions(CURL* curl, const std::string& proxy) {
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
}

// Options of every operation: redirects followed, a connection of its own, bounded waits, and its
// worker's stop seen in every phase.
void setSharedOptions(CURL* curl, const std::string& url) {
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  setStallLimit(curl);
  net::makeStoppable(curl);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopCallback);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
}

// Options shared by the memory and post operations.
void setRequestOptions(CURL* curl, curl_slist* headers, curl_write_callback writer, MemoryChunk* chunk,
                       const std::string& url) {
  setSharedOptions(curl, url);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, chunk);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
}

}  // namespace

void net::setFileTransferOptions(CURL* curl, const std::string& url, const std::string& proxy, CurlPeerCheck& peer) {
  setSharedOptions(curl, url);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kFileMaxRedirects);
  requireVerifiedPeer(curl, peer, url);
  // An error page must never end up inside the package.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_MAX_RECV_SPEED_LARGE, kCurlMaxRecvBytesPerS);
  setProxyOptions(curl, proxy);
}

VTCurlDownloader::~VTCurlDownloader() = default;

std::string VTCurlDownloader::proxyFor(const std::string& url) const {
  if (proxyFixed_) return proxy_;
  const net::ProxyDecision decision = net::systemProxyFor(common::fromAnsi(url));
  if (!decision.proxy.empty())
    VLOG("VTCurlDownloader::proxyFor", L"proxy %s (%S) for %s", common::fromAnsi(decision.proxy).c_str(),
         decision.source, net::urlForLog(url).c_str());
  return decision.proxy;
}

bool VTCurlDownloader::downloadMemory(const std::string& url, std::string& out) {
  VLOG("VTCurlDownloader::downloadMemory", L"VTCurlDownloader::downloadMemory start");
  const net::CurlTransferScope inside;
  net::ScopedCurl owner(curl_easy_init());
  CURL* curl = owner.get();
  if (!curl) {
    VLOG("VTCurlDownloader::downloadMemory", L"curl init error");
    return false;
  }
  MemoryChunk chunk;
  net::ScopedCurlList headerList(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
  headerList.reset(curl_slist_append(headerList.release(), "User-Agent: Mozilla/5.0"));
  curl_slist* headers = headerList.get();
  setRequestOptions(curl, headers, WriteMemoryCallback, &chunk, url);
  net::CurlPeerCheck peer(curl, "VTCurlDownloader::downloadMemory");
  net::requireVerifiedPeer(curl, peer, url);
  const std::string proxy = peer.proxy = proxyFor(url);
  setProxyOptions(curl, proxy);
  VLOG("VTCurlDownloader::downloadMemory", L"1111111111111111111111");
  CURLcode code = net::performStoppable(curl);
  bool ok = code == CURLE_OK;
  if (!ok) {
    logTransferError("VTCurlDownloader::downloadMemory", code, url, proxy, peer);
  } else {
    VLOG("VTCurlDownloader::downloadMemory", L"curl download sucess %d", static_cast<int>(chunk.size));
    out.assign(chunk.memory ? chunk.memory : "", chunk.size);
  }
  return ok;
}

bool VTCurlDownloader::postRequest(const std::string& body, std::string& out, const std::string& url,
                                   const std::vector<std::string>& extraHeaders) {
  VLOG("VTCurlDownloader::postRequest", L"VTCurlDownloader::postRequest start %s", net::urlForLog(url).c_str());
  const net::CurlTransferScope inside;
  net::ScopedCurl owner(curl_easy_init());
  CURL* curl = owner.get();
  if (!curl) {
    VLOG("VTCurlDownloader::postRequest", L"curl init error");
    return false;
  }
  MemoryChunk chunk;
  net::ScopedCurlList headerList(curl_slist_append(nullptr, "Content-Type:application/json;charset=UTF-8"));
  headerList.reset(curl_slist_append(headerList.release(), "User-Agent: Mozilla/5.0"));
  for (const std::string& line : extraHeaders)
    headerList.reset(curl_slist_append(headerList.release(), line.c_str()));
  curl_slist* headers = headerList.get();
  // The body is UTF-8 already (as the content type says) and goes out unchanged; `body` outlives the
  // transfer, as libcurl does not copy the post fields.
  setRequestOptions(curl, headers, WriteMemoryCallbackPost, &chunk, url);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  net::CurlPeerCheck peer(curl, "VTCurlDownloader::postRequest");
  net::requireVerifiedPeer(curl, peer, url);
  const std::string proxy = peer.proxy = proxyFor(url);
  setProxyOptions(curl, proxy);
  CURLcode code = net::performStoppable(curl);
  bool ok = code == CURLE_OK;
  if (!ok)
    logTransferError("VTCurlDownloader::postRequest", code, url, proxy, peer);
  else
    out.assign(chunk.memory ? chunk.memory : "", chunk.size);
  return ok;
}

bool VTCurlDownloader::downloadFile(const std::string& path, const std::string& url,
                                    const ProgressCallback& onProgress) {
  // The file lies in a folder a user can change: it is opened through the link-safe helper, and a file
  // that is started again is emptied only after its checks.
  net::PathFile file(common::fromAnsi(path));
  return downloadFile(file, url, onProgress);
}

bool VTCurlDownloader::downloadFile(net::IDownloadFile& file, const std::string& url,
                                    const ProgressCallback& onProgress) {
  VLOG("VTCurlDownloader::downloadFile", L"VTCurlDownloader::downloadfile start");
  int64_t existingSize = 0;
  if (!file.open(existingSize)) {
    VLOG("VTCurlDownloader::downloadFile", L"open file error  error:%d %s", static_cast<int>(GetLastError()),
         common::fromAnsi(url).c_str());
    return false;
  }
  ProgressContext progress;
  progress.resumeBase = existingSize;
  progress.onProgress = onProgress;

  CURLcode code = CURLE_OK;
  const std::string proxy = proxyFor(url);
  net::CurlPeerCheck peer(nullptr, "VTCurlDownloader::downloadFile");
  peer.proxy = proxy;
  // At most two passes: the second one only when the server would not answer the range, in which case
  // the file is started again rather than having the whole document appended to its first part.
  const net::CurlTransferScope inside;
  for (int pass = 0; pass < 2; ++pass) {
    net::ScopedCurl owner(curl_easy_init());
    CURL* curl = owner.get();
    if (!curl) {
      VLOG("VTCurlDownloader::downloadFile", L"curl init error");
      file.close();
      return false;
    }
    FileTransfer transfer;
    transfer.file = &file;
    transfer.curl = curl;
    transfer.resumeBase = progress.resumeBase;
    transfer.onStarted = &onStarted_;
    curl_slist* requestHeaders = nullptr;
    if (progress.resumeBase > 0) {
      curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(progress.resumeBase));
      if (net::isUsableValidator(ifRange_)) {
        requestHeaders = curl_slist_append(nullptr, ("If-Range: " + ifRange_).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, requestHeaders);
      }
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFileCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    peer.curl = curl;
    net::setFileTransferOptions(curl, url, proxy, peer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    code = net::performStoppable(curl);
    owner.reset();
    curl_slist_free_all(requestHeaders);
    const bool restart = code == CURLE_RANGE_ERROR || transfer.rangeMismatch;
    if (!restart || progress.resumeBase <= 0 || pass > 0) break;

    if (transfer.rangeMismatch)
      VLOG("VTCurlDownloader::downloadFile", L"range answer \"%S\" does not start at %lld, restarting the file",
           transfer.answer.contentRange.c_str(), static_cast<long long>(progress.resumeBase));
    else
      VLOG("VTCurlDownloader::downloadFile", L"server ignored the range or the file changed, restarting the file");
    if (!file.restart(0)) break;
    progress.resumeBase = 0;
    progress.lastReportTick = 0;
  }

  bool ok = code == CURLE_OK;
  if (!ok)
    logTransferError("VTCurlDownloader::downloadFile", code, url, proxy, peer);
  else
    VLOG("VTCurlDownloader::downloadFile", L"curl download  file sucess");
  file.close();
  return ok;
}
