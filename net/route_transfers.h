// The two targets a transfer chain fills: an answer in memory, or a file. Each gives the chain one
// route's transfer over WinINet (the caller's downloader, so that another thread can reset it) or
// over a fresh libcurl object. Worker threads; the returned function borrows its arguments.
#pragma once
#include <functional>
#include <string>

#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "net/transfer_chain.h"

namespace net {

// Every route starts from an empty `body`; after the chain it holds the delivering route's answer.
RouteTransfer memoryTransfer(utility::CHttpDownloader& winInet, std::string& body);

struct FileTarget {
  std::wstring winInetPath;  // WinINet writes here (the caller renames it when it accepts it)
  std::wstring curlPath;     // libcurl writes here
  // Both transports write into this file instead of the paths when it is given (`winInetPath` then
  // only names it in the log lines).
  IDownloadFile* file = nullptr;
  bool resume = false;       // WinINet continues a non-empty file; libcurl always continues one
  utility::CHttpDownloader::IHttpDownloadSink* winInetProgress = nullptr;
  VTCurlDownloader::ProgressCallback curlProgress;
  // Called on each fresh libcurl object before its transfer (request headers, answer callbacks).
  std::function<void(VTCurlDownloader&, const TransferRoute&)> prepareCurl;
};

// WinINet routes report their failure classification to the outcome.
RouteTransfer fileTransfer(utility::CHttpDownloader& winInet, const FileTarget& target);

}  // namespace net
