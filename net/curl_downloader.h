// The second HTTP path: blocking libcurl transfers into memory, as a JSON POST, or into a file with
// resumption and progress. Worker threads only; one object per call, nothing shared between objects.
// URLs, paths and header lines are narrow strings in the system ANSI code page.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/handles.h"

class VTCurlDownloader {
 public:
  using ProgressCallback = std::function<void(int percent)>;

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

 private:
  bool openTarget(const std::string& path, int64_t& existingSize);
  void closeTarget();

  common::ScopedFile file_;
};
