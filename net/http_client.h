// Synchronous WinINet GET client that reports what happens to a sink object (the first HTTP path).
// One worker thread uses an object at a time; only CHttpDownloader::reset may come from another thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "net/response_validators.h"

namespace utility {

// Receiver of one request's events, called on the thread that runs CHttpClient::perform.
class IHttpClientSink {
 public:
  // Content length value handed to onHttpRecvHeader when the server sent none.
  static constexpr int64_t kUnknownLength = -1;

  virtual void onHttpError(int stage, int errorCode) = 0;
  virtual bool onHttpRecvHeader(int64_t contentLength, int status) = 0;
  virtual bool onHttpRecvData(const char* data, unsigned long count) = 0;
  virtual void onHttpComplete() = 0;

 protected:
  ~IHttpClientSink() = default;
};

// Failed step passed to IHttpClientSink::onHttpError.
enum HttpStage : int {
  kStageInternetOpen = 0,
  kStageCrackUrl = 1,
  kStageConnect = 2,
  kStageSendRequest = 6,
  kStageQueryStatus = 7,
};

class CHttpClient {
 public:
  CHttpClient() = default;
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // Request headers; they stay for later requests on this object.
  void setHeader(const std::wstring& name, const std::wstring& value);
  void removeHeader(const std::wstring& name);
  bool hasHeader(const std::wstring& name) const;
  std::wstring header(const std::wstring& name) const;

  // Opens the internet handle and cracks the URL; failures go to sink->onHttpError (stage 0 or 1).
  bool open(const std::wstring& url, IHttpClientSink* sink);
  // Connects, sends the GET and hands the answer to the sink. True when the answer was read to the
  // end and the sink accepted every part of it.
  bool perform();
  // Closes the internet handle (and with it a connection still in use). Any thread.
  void close();

  const std::wstring& host() const { return host_; }
  uint16_t port() const { return port_; }
  const std::wstring& path() const { return path_; }
  bool secure() const { return secure_; }
  // ETag, Last-Modified and Content-Range of the answer being read (or last read); cleared when a
  // request is sent. Read by the sink on the transfer's thread.
  const net::ResponseValidators& lastResponse() const { return lastResponse_; }
  // How the reading of the last answer's body ended (kNotRead: no body was read: the request failed,
  // or the sink refused the headers). Transfer's thread.
  enum class ReadEnd { kNotRead, kToEnd, kRefused, kStopped, kReadFailed, kClosedEarly };
  ReadEnd lastReadEnd() const { return readEnd_; }

  // Receive time-out per read while an answer is read. Wine's WinINet applies the receive time-out to
  // the socket only when it reads the answer headers, so there the header wait's 30 s stay in force for
  // the whole answer (measured: a package answer gone silent fails 30.0 s after its last byte).
  static constexpr unsigned long kReceiveTimeoutMs = 15000;
  // The answer is read ahead on a helper thread into blocks of 1 MiB (read sizes: net/read_pacing.h) while
  // the calling thread hands the previous block to the sink, which writes it. A block goes to the sink
  // when full, or sooner on a slow link so that progress and stop requests still see data at least
  // every kDeliverIntervalMs.
  static constexpr unsigned long kReadBlockSize = 1048576;
  static constexpr unsigned long kDeliverIntervalMs = 250;
  // Bound on sending the request and waiting for the answer headers: the receive time-out set before
  // the send covers the header wait on Windows and under Wine alike (measured: 30.0 s under Wine).
  // Closing the request handle does not end that wait under Wine, so on a worker thread the send runs
  // on a helper that the worker stops waiting for when it is asked to stop (the helper then ends
  // within this bound by itself, holding nothing but its own copy of the request).
  static constexpr unsigned long kHeaderTimeoutMs = 30000;

 protected:
  // Closes the request and connection of a running perform as well; used by reset from another thread.
  void closeAll();
  // closeAll, and every handle the running transfer would still open is closed at once, until
  // clearCancel (called by the transfer's own thread before the next transfer). Any thread.
  void cancelTransfer();
  void clearCancel();

 private:
  // Reads the answer body of `request` into the sink. True when it was read to the end and the sink
  // accepted all of it.
  bool readAnswer(void* request, int64_t contentLength, const std::shared_ptr<const void>& claim);

  // WinINet handles (HINTERNET). Guarded by handleLock_ so that close may come from another thread.
  void* internetHandle_ = nullptr;
  void* connectHandle_ = nullptr;
  void* requestHandle_ = nullptr;
  std::wstring host_;
  uint16_t port_ = 0;
  std::wstring path_;
  bool secure_ = false;
  IHttpClientSink* sink_ = nullptr;
  std::map<std::wstring, std::wstring> headers_;
  net::ResponseValidators lastResponse_;
  ReadEnd readEnd_ = ReadEnd::kNotRead;
  mutable std::mutex handleLock_;

  // Set (under handleLock_) when the running transfer is cancelled; a new one per transfer, shared with
  // that transfer's read-ahead helper, which may outlive the transfer (see readAnswer).
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);

  void* takeHandle(void*& slot);
  // Stores `handle` in `slot`, or closes it and returns false when the transfer was cancelled.
  bool adoptHandle(void*& slot, void* handle);
};

}  // namespace utility
