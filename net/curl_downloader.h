// The second HTTP path: blocking libcurl transfers into memory, as a JSON POST, or into a file with
// resumption and progress. Worker threads only; one object per call, nothing shared between objects.
// URLs, paths and header lines are narrow strings in the system ANSI code page. Every transfer goes
// through the proxy the user's settings name for its URL (never one from the environment).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/handles.h"
#include "net/download_file.h"
#include "net/response_validators.h"

class VTCurlDownloader {
 public:
  using ProgressCallback = std::function<void(int percent)>;
  // Called on this thread once the answer to downloadFile was accepted, before its first byte is
  // written: bytes continued (0: the file starts anew), the whole file's size (-1: unknown), validators.
  using StartCallback =
      std::function<void(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer)>;

  VTCurlDownloader() = default;
  ~VTCurlDownloader();
  VTCurlDownloader(const VTCurlDownloader&) = delete;
  VTCurlDownloader& operator=(const VTCurlDownloader&) = delete;

  // GET into `out` (replaced on success, untouched on failure). Any HTTP status counts as completed.
  bool downloadMemory(const std::string& url, std::string& out);
  // POSTs `body` (UTF-8 JSON, sent unchanged) with the extra header lines, answer into `out`.
  bool postRequest(const std::string& body, std::string& out, const std::string& url,
                   const std::vector<std::string>& headers);
  // Downloads into `path`, continuing a non-empty file with a range request. `onProgress` gets the
  // whole-file percentage at most once a second on this thread, never 100. An HTTP error status is a
  // failure and leaves the file as it was; whatever was written before a failure stays for a resume.
  bool downloadFile(const std::string& path, const std::string& url, const ProgressCallback& onProgress);
  // The same into `file` instead of a path.
  bool downloadFile(net::IDownloadFile& file, const std::string& url, const ProgressCallback& onProgress);
  // Optional for downloadFile: the "If-Range" value sent with a range request (empty: none), and the
  // start callback.
  void setIfRange(const std::string& value) { ifRange_ = value; }
  void setOnStarted(StartCallback onStarted) { onStarted_ = std::move(onStarted); }
  // The proxy ("http://host:port", empty: none) for this object's transfers instead of the user's
  // settings (tests). Without it every transfer asks the system which proxy its URL takes.
  void setProxy(const std::string& proxy) {
    proxy_ = proxy;
    proxyFixed_ = true;
  }
  // The proxy for `url`: the fixed one, or the user's settings' (empty: none).
  std::string proxyFor(const std::string& url) const;

 private:

  std::string ifRange_;
  StartCallback onStarted_;
  std::string proxy_;
  bool proxyFixed_ = false;
};
