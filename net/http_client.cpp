#include "net/http_client.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>

#include "common/log.h"
#include "net/content_length.h"
#include "net/read_pacing.h"
#include "net/tls_policy.h"
#include "utility/runable_thread.h"

namespace utility {

namespace {

const wchar_t kDefaultContentType[] = L"application/x-www-form-urlencoded";
const wchar_t kDefaultUserAgent[] =
    L"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.2228.0 Safari/537.36";
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                                net::tls::kWinInetRequestFlags | INTERNET_FLAG_CACHE_ASYNC |
                                INTERNET_FLAG_TRANSFER_ASCII;
static_assert(kRequestFlags == 0x84003181, "request flags");

bool startsWithHttps(const std::wstring& url) {
  return url.size() >= 8 && _wcsnicmp(url.c_str(), L"https://", 8) == 0;
}

}  // namespace

CHttpClient::~CHttpClient() { closeAll(); }

void CHttpClient::setHeader(const std::wstring& name, const std::wstring& value) { headers_[name] = value; }

void CHttpClient::removeHeader(const std::wstring& name) { headers_.erase(name); }

bool CHttpClient::hasHeader(const std::wstring& name) const { return headers_.count(name) != 0; }

std::wstring CHttpClient::header(const std::wstring& name) const {
  auto it = headers_.find(name);
  return it == headers_.end() ? std::wstring() : it->second;
}

bool CHttpClient::adoptHandle(void*& slot, void* handle) {
  std::lock_guard<std::mutex> lock(handleLock_);
  if (cancelled_) {
    InternetCloseHandle(handle);
    SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
    return false;
  }
  slot = handle;
  return true;
}

void CHttpClient::cancelTransfer() {
  {
    std::lock_guard<std::mutex> lock(handleLock_);
    cancelled_ = true;
  }
  closeAll();
}

void CHttpClient::clearCancel() {
  std::lock_guard<std::mutex> lock(handleLock_);
  cancelled_ = false;
}

void* CHttpClient::takeHandle(void*& slot) {
  std::lock_guard<std::mutex> lock(handleLock_);
  void* h = slot;
  slot = nullptr;
  return h;
}

bool CHttpClient::open(const std::wstring& url, IHttpClientSink* sink) {
  sink_ = sink;
  HINTERNET internet = InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!internet) {
    int err = static_cast<int>(GetLastError());
    VLOG("utility::CHttpClient::open", L"InternetOpenW failed, error %d", err);
    if (sink_) sink_->onHttpError(kStageInternetOpen, err);
    return false;
  }
  if (HINTERNET h = takeHandle(internetHandle_)) InternetCloseHandle(h);
  if (!adoptHandle(internetHandle_, internet)) {
    if (sink_) sink_->onHttpError(kStageInternetOpen, ERROR_INTERNET_OPERATION_CANCELLED);
    return false;
  }

  wchar_t hostBuffer[256] = {0};
  URL_COMPONENTSW parts;
  ZeroMemory(&parts, sizeof(parts));
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = hostBuffer;
  parts.dwHostNameLength = 256;  // at most 255 characters and the terminator
  parts.dwUrlPathLength = 1;     // ask for a pointer into `url` where the path begins
  if (url.empty() || !InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
    int err = static_cast<int>(GetLastError());
    VLOG("utility::CHttpClient::open", L"InternetCrackUrlW failed, error %d url %s", err, url.c_str());
    if (sink_) sink_->onHttpError(kStageCrackUrl, err);
    return false;
  }
  host_.assign(hostBuffer, parts.dwHostNameLength);
  port_ = parts.nPort;
  // Path, query and fragment: everything from the path on.
  path_ = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath) : std::wstring();
  secure_ = startsWithHttps(url);
  return true;
}

namespace {

// One answer header as ASCII text; empty when absent, longer than the bound or not plain ASCII.
std::string queryAsciiHeader(HINTERNET request, DWORD which) {
  wchar_t text[net::kMaxValidatorLength + 1] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (!HttpQueryInfoW(request, which, text, &size, nullptr)) return std::string();
  std::string out;
  for (size_t i = 0; i < size / sizeof(wchar_t) && text[i]; ++i) {
    if (text[i] > 0x7e) return std::string();
    out += static_cast<char>(text[i]);
  }
  return out;
}

void captureValidators(HINTERNET request, net::ResponseValidators& out) {
  out.etag = queryAsciiHeader(request, HTTP_QUERY_ETAG);
  if (!net::isUsableValidator(out.etag)) out.etag.clear();
  out.lastModified = queryAsciiHeader(request, HTTP_QUERY_LAST_MODIFIED);
  if (!net::isUsableValidator(out.lastModified)) out.lastModified.clear();
  out.contentRange = queryAsciiHeader(request, HTTP_QUERY_CONTENT_RANGE);
}

}  // namespace

bool CHttpClient::perform() {
  HINTERNET internet;
  {
    std::lock_guard<std::mutex> lock(handleLock_);
    internet = internetHandle_;
  }
  if (!internet) {
    if (sink_) sink_->onHttpError(kStageConnect, ERROR_INVALID_HANDLE);
    return false;
  }
  HINTERNET connection =
      InternetConnectW(internet, host_.c_str(), port_, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
  if (!connection) {
    int err = static_cast<int>(GetLastError());
    VLOG("utility::CHttpClient::perform", L"InternetConnectW failed, error %d", err);
    if (sink_) sink_->onHttpError(kStageConnect, err);
    return false;
  }
  if (!adoptHandle(connectHandle_, connection)) {
    if (sink_) sink_->onHttpError(kStageConnect, ERROR_INTERNET_OPERATION_CANCELLED);
    return false;
  }

  if (!headers_.count(L"Content-Type")) headers_[L"Content-Type"] = kDefaultContentType;
  if (!headers_.count(L"User-Agent")) headers_[L"User-Agent"] = kDefaultUserAgent;
  std::wstring headerText;
  for (const auto& entry : headers_) headerText += entry.first + L": " + entry.second + L"\r\n";

  lastResponse_ = net::ResponseValidators();
  bool result = false;
  const wchar_t* accept[] = {L"*/*", nullptr};
  DWORD flags = kRequestFlags | (secure_ ? INTERNET_FLAG_SECURE : 0);
  HINTERNET request = HttpOpenRequestW(connection, L"GET", path_.c_str(), L"HTTP/1.1", nullptr, accept, flags, 1);
  if (request) {
    // Waiting for the answer headers is bounded as well (30 s, the system's usual default), also where
    // the WinINet implementation would otherwise wait for ever.
    DWORD headerTimeout = kHeaderTimeoutMs;
    InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &headerTimeout, sizeof(headerTimeout));
    InternetSetOptionW(request, INTERNET_OPTION_SEND_TIMEOUT, &headerTimeout, sizeof(headerTimeout));
    if (!adoptHandle(requestHandle_, request)) request = nullptr;  // cancelled meanwhile
  }
  if (!request || !HttpSendRequestW(request, headerText.c_str(), static_cast<DWORD>(headerText.size()), nullptr, 0)) {
    int err = static_cast<int>(GetLastError());
    VLOG("utility::CHttpClient::perform", L"send request failed, error %d", err);
    if (sink_) sink_->onHttpError(kStageSendRequest, err);
  } else {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
      int err = static_cast<int>(GetLastError());
      VLOG("utility::CHttpClient::perform", L"query status failed, error %d", err);
      if (sink_) sink_->onHttpError(kStageQueryStatus, err);
    } else {
      // As text: a package may pass 4 GiB, which the 32-bit numeric query cannot hold.
      wchar_t lengthText[32] = {};
      size = sizeof(lengthText) - sizeof(wchar_t);
      int64_t contentLength = IHttpClientSink::kUnknownLength;
      if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, lengthText, &size, nullptr))
        contentLength = parseContentLength(lengthText);
      captureValidators(request, lastResponse_);
      if (!sink_ || sink_->onHttpRecvHeader(contentLength, static_cast<int>(status))) {
        DWORD timeout = kReceiveTimeoutMs;
        InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
        result = readAnswer(request, contentLength);
      }
    }
  }
  if (HINTERNET h = takeHandle(requestHandle_)) InternetCloseHandle(h);
  if (HINTERNET h = takeHandle(connectHandle_)) InternetCloseHandle(h);
  return result;
}

namespace {

// The answer body read on a helper thread into free blocks while the transfer's own thread hands the
// full ones to the sink (which writes them): reading and writing overlap, and the sink is still called
// on the thread that called perform. Four blocks absorb the moments when one side is not scheduled.
// The blocks pass between the threads under `lock_`.
class ReadAhead {
 public:
  struct Block {
    std::unique_ptr<char[]> data;
    unsigned long size = 0;
  };

  // `closeRequest` closes the request handle; stop() calls it on the stopping thread so that a read
  // blocked in the helper returns.
  ReadAhead(HINTERNET request, const std::atomic<bool>& cancelled, std::function<void()> closeRequest)
      : request_(request), cancelled_(cancelled), closeRequest_(std::move(closeRequest)) {}
  // Also when a sink throws: the reader never outlives the blocks it fills.
  ~ReadAhead() { stop(); }

  bool allocate(unsigned long capacity) {
    capacity_ = capacity;
    for (Block& b : blocks_) {
      b.data.reset(new (std::nothrow) char[capacity]);
      if (!b.data) return false;
    }
    return true;
  }

  bool start() {
    // A reader that fails by an exception has ended the answer: next() must not wait for it.
    return reader_.start([this](const utility::StopToken& stop) { readLoop(stop); }, [this] { finish(false); });
  }

  // The next full block, or nullptr once the reader has finished and every block was taken.
  Block* next() {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait(guard, [this] { return !full_.empty() || finished_; });
    if (full_.empty()) return nullptr;
    Block* b = full_.front();
    full_.pop_front();
    return b;
  }

  void giveBack(Block* b) {
    std::lock_guard<std::mutex> guard(lock_);
    free_.push_back(b);
    ready_.notify_all();
  }

  // Ends the reader (the sink refused a block, or threw) and joins it. The stop request closes the
  // request handle here, so a read the reader is blocked in returns; where closing does not wake a
  // read (Wine), the gated reads of readLoop keep the wait short, or the receive time-out ends it.
  void stop() {
    reader_.requestStop();
    join();
  }

  // Waits for the reader without asking it to stop (it has finished, or is about to). Never a
  // termination: a thread ended inside WinINet would leave its locks taken.
  void join() { reader_.stop(INFINITE); }

  // True when the reader reached the end of the answer without a failed read.
  bool readToEnd() const { return readToEnd_; }

 private:
  void readLoop(const utility::StopToken& stop) {
    // Runs on the stopping thread: under lock_ so that a reader about to wait for a free block either
    // sees the request or is woken by this.
    utility::StopCallbackScope onStop([this] {
      closeRequest_();
      std::lock_guard<std::mutex> guard(lock_);
      ready_.notify_all();
    });
    uint32_t readSize = net::kMinReadSize;
    DWORD lastDelivery = GetTickCount();
    Block* current = nullptr;
    bool end = false;
    int64_t read = 0;
    const DWORD start = GetTickCount();
    while (!end) {
      if (!current) {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [this, &stop] { return !free_.empty() || stop.stopRequested(); });
        if (stop.stopRequested()) break;
        current = free_.front();
        free_.pop_front();
        current->size = 0;
      }
      DWORD asked = std::min<DWORD>(readSize, capacity_ - current->size);
      const DWORD before = GetTickCount();
      // A blocking read returns only once its whole size arrived, and closing the handles does not
      // wake it everywhere (not under Wine). So while the answer comes in slower than kFastLinkBytesPerS
      // (and for the first read) only what is already there is read: on a trickling link a cancelled
      // transfer is then noticed as soon as any data moves. A fast link keeps full, growing reads.
      const int64_t soFar = read + current->size;
      // Measured over at least 50 ms: a first few bytes that came with the headers prove no speed.
      const DWORD sinceStart = std::max<DWORD>(before - start, 50);
      const bool gateNext = soFar * 1000 < kFastLinkBytesPerS * static_cast<int64_t>(sinceStart);
      bool gated = false;
      if (gateNext && readSize <= net::kMinReadSize) {
        DWORD available = 0;
        if (InternetQueryDataAvailable(request_, &available, 0, 0) && available > 0 && available < asked) {
          asked = available;
          gated = true;
        }
      }
      if (cancelled_) {
        VLOG("utility::CHttpClient::perform", L"transfer cancelled after %lld bytes", read + current->size);
        break;
      }
      if (stop.stopRequested()) break;  // the transfer's thread takes no more blocks
      DWORD got = 0;
      if (!InternetReadFile(request_, current->data.get() + current->size, asked, &got)) {
        VLOG("utility::CHttpClient::perform", L"read failed, error %d after %lld bytes",
             static_cast<int>(GetLastError()), read + current->size);
        break;
      }
      const DWORD now = GetTickCount();
      if (!gated && asked == readSize) readSize = net::nextReadSize(asked, got, now - before);
      current->size += got;
      end = got == 0;
      const bool due = end || current->size == capacity_ || now - lastDelivery >= CHttpClient::kDeliverIntervalMs;
      if (current->size > 0 && due) {
        read += current->size;
        std::lock_guard<std::mutex> guard(lock_);
        full_.push_back(current);
        current = nullptr;
        lastDelivery = now;
        ready_.notify_all();
      }
    }
    finish(end);
  }

  void finish(bool readToEnd) {
    std::lock_guard<std::mutex> guard(lock_);
    readToEnd_ = readToEnd;
    finished_ = true;
    ready_.notify_all();
  }

  // Below this rate reads take only what has arrived (see readLoop).
  static constexpr int64_t kFastLinkBytesPerS = 1048576;
  HINTERNET request_;
  const std::atomic<bool>& cancelled_;
  std::function<void()> closeRequest_;
  unsigned long capacity_ = 0;
  static constexpr int kBlocks = 4;
  Block blocks_[kBlocks];
  RunableThread reader_{"readAhead", false};  // joined at the end of every answer: no log line for that
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<Block*> free_{&blocks_[0], &blocks_[1], &blocks_[2], &blocks_[3]};
  std::deque<Block*> full_;
  bool finished_ = false;
  bool readToEnd_ = false;
};

}  // namespace

bool CHttpClient::readAnswer(void* request, int64_t contentLength) {
  ReadAhead reader(request, cancelled_, [this] {
    if (HINTERNET h = takeHandle(requestHandle_)) InternetCloseHandle(h);
  });
  if (!reader.allocate(kReadBlockSize)) {
    VLOG("utility::CHttpClient::perform", L"no memory for the read buffers");
    return false;
  }
  if (!reader.start()) {
    VLOG("utility::CHttpClient::perform", L"no thread for reading the answer");
    return false;
  }
  int64_t total = 0;
  while (ReadAhead::Block* block = reader.next()) {
    total += block->size;
    if (sink_ && !sink_->onHttpRecvData(block->data.get(), block->size)) {
      reader.stop();
      return false;
    }
    reader.giveBack(block);
  }
  reader.join();
  if (!reader.readToEnd()) return false;
  // A connection that ends before the announced length is a failed read, not a complete answer.
  if (contentLength >= 0 && total < contentLength) {
    VLOG("utility::CHttpClient::perform", L"connection closed after %lld of %lld bytes", total, contentLength);
    return false;
  }
  if (sink_) sink_->onHttpComplete();
  return true;
}

void CHttpClient::close() {
  if (HINTERNET h = takeHandle(internetHandle_)) InternetCloseHandle(h);
}

void CHttpClient::closeAll() {
  if (HINTERNET h = takeHandle(requestHandle_)) InternetCloseHandle(h);
  if (HINTERNET h = takeHandle(connectHandle_)) InternetCloseHandle(h);
  close();
}

}  // namespace utility
