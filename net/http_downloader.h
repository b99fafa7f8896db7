// WinINet downloads into memory or into a file (with resumption and progress), on top of CHttpClient.
// download2memory/download2file: one worker thread at a time. reset: any thread (shutdown, retry).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "net/download_file.h"
#include "net/http_client.h"

namespace utility {

class CHttpDownloader : public CHttpClient {
 public:
  // Progress receiver of download2file; called on the download thread for every block received.
  class IHttpDownloadSink {
   public:
    // Returns true to go on. `total` is the expected size of the whole file (resumed part included).
    virtual bool onHttpDownloadProgress(const char* data, unsigned length, int64_t received,
                                        int64_t total) = 0;
    // The answer was accepted and the file opened: `resumedFrom` bytes of it are continued (0: the
    // file starts anew), `total` is the whole file's announced size (-1: none), `answer` the server's validators.
    virtual void onHttpDownloadStarted(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer) {
      (void)resumedFrom;
      (void)total;
      (void)answer;
    }

   protected:
    ~IHttpDownloadSink() = default;
  };

  CHttpDownloader() = default;

  // The answer (2xx only) into `out`, replacing nothing but appending to it. True when complete.
  bool download2memory(std::string& out, const std::wstring& url);
  // The answer (2xx only) into the file at `path`; with `resume` a non-empty file is continued with a
  // "Range" request. Clears a previous stop request first.
  bool download2file(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress,
                     bool resume);
  // The same, reporting the failure classification of the file sink (stage, code; 9999/0 when none).
  bool download2file(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress,
                     bool resume, int& errorStage, int& errorCode);
  // The same into `file` (named `name` in the log lines) instead of a path.
  bool download2file(const std::wstring& url, net::IDownloadFile& file, const std::wstring& name,
                     IHttpDownloadSink* progress, bool resume, int& errorStage, int& errorCode);
  // Value sent as "If-Range" with the "Range" of a resumed download (empty: none), so that a server
  // whose document changed sends it whole. Kept for later downloads until set again.
  void setIfRange(const std::wstring& value) { ifRange_ = value; }
  // Interrupts a transfer running on another thread and closes the connection. Returns at once: the
  // transfer returns on its own thread.
  void reset();
  // Ends the running transfer without waiting: the sinks see stopRequested() and every handle is
  // closed. Any thread; the next download2* on this object starts afresh. A stop request of the worker
  // thread running a transfer calls it too.
  void abortTransfer();

  // True while a stop was requested for the running transfer; polled by the sinks after every block.
  bool stopRequested() const { return aborted_.load(); }
  int64_t resumeOffset() const { return resumeOffset_; }

 private:

  std::wstring ifRange_;
  int64_t resumeOffset_ = 0;  // 64-bit: partial packages pass 2 and 4 GiB
  // Set by reset for the transfer that is running now; cleared when the next transfer begins.
  std::atomic<bool> aborted_{false};
};

}  // namespace utility
