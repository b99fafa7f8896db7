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
#include "common/unique_handle.h"
#include "net/content_length.h"
#include "net/read_pacing.h"
#include "net/peer_certificate.h"
#include "net/wininet_error_text.h"
#include "net/wininet_own_chain.h"
#include "utility/runable_thread.h"

namespace utility {

namespace {

const wchar_t kDefaultContentType[] = L"application/x-www-form-urlencoded";
const wchar_t kDefaultUserAgent[] =
    L"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.2228.0 Safari/537.36";
// Without INTERNET_FLAG_IGNORE_CERT_CN_INVALID and INTERNET_FLAG_IGNORE_CERT_DATE_INVALID: a certificate
// for another name, or outside its dates, fails the request like any other certificate error.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                                INTERNET_FLAG_CACHE_ASYNC | INTERNET_FLAG_TRANSFER_ASCII;
static_assert(kRequestFlags == 0x84000181, "request flags");

// An HTTPS request over WinINet asks the server to end the connection with its answer: a connection
// reused for a later request would report the chain met for the earlier one, which is not believed
// again (net/wininet_own_chain.h).
const wchar_t kCloseConnection[] = L"Connection: close\r\n";

// WinINet has checked the server's certificate against the current user's roots, which include any a
// user put there. The answer of an HTTPS request is believed only once its certificate passes the
// installer's own check as well (the local machine's roots, the host name): before its first byte is
// read. The chain WinINet reports must also be one this request's connection can own: `metBefore`
// when it was reported for an earlier answer, and says nothing of this connection's certificate.
net::PeerVerdict verifyAnswerCertificate(HINTERNET request, const std::wstring& host, uint16_t port,
                                         bool& metBefore) {
  metBefore = false;
  PCCERT_CHAIN_CONTEXT raw = nullptr;
  DWORD size = sizeof(raw);
  if (!InternetQueryOptionW(request, INTERNET_OPTION_SERVER_CERT_CHAIN_CONTEXT, &raw, &size) || !raw) {
    net::PeerVerdict unverifiable;
    unverifiable.error = GetLastError();
    return unverifiable;
  }
  net::ScopedCertChain chain(raw);
  if (!net::firstMeetingOfChain(chain.get(), host, port)) {
    metBefore = true;
    return net::PeerVerdict();
  }
  if (chain.get()->cChain == 0 || chain.get()->rgpChain[0]->cElement == 0) return net::PeerVerdict();
  return net::verifyServerCertificate(chain.get()->rgpChain[0]->rgpElement[0]->pCertContext, host);
}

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
  if (*cancelled_) {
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
    *cancelled_ = true;
  }
  closeAll();
}

void CHttpClient::clearCancel() {
  std::lock_guard<std::mutex> lock(handleLock_);
  // A fresh flag: a helper of an earlier transfer that still runs keeps seeing its own as set.
  if (*cancelled_) cancelled_ = std::make_shared<std::atomic<bool>>(false);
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
  out.acceptRanges = _stricmp(queryAsciiHeader(request, HTTP_QUERY_ACCEPT_RANGES).c_str(), "bytes") == 0;
}

// HttpSendRequestW, which also waits for the answer headers. Closing the request handle does not end
// that wait under Wine, so on a worker thread it runs on a helper: the worker waits for the helper
// unless it is asked to stop, and then returns at once (failed, ERROR_INTERNET_OPERATION_CANCELLED)
// while the helper ends within the header time-out by itself, holding its own copy of all it uses.
// Elsewhere (no worker) it is called directly.
// `claim` (the server's claim of an HTTPS request) stays with a helper that is left running.
bool sendRequest(HINTERNET request, const std::wstring& headers, const std::shared_ptr<const void>& claim) {
  struct Send {
    HINTERNET request;
    std::wstring headers;
    std::shared_ptr<const void> claim;
    bool ok = false;
    DWORD error = 0;
  };
  auto send = std::make_shared<Send>(Send{request, headers, claim});
  const bool finished = runUnlessStopped("sendRequest", [send] {
    send->ok = HttpSendRequestW(send->request, send->headers.c_str(), static_cast<DWORD>(send->headers.size()),
                                nullptr, 0) != FALSE;
    send->error = send->ok ? 0 : GetLastError();
  });
  SetLastError(finished ? send->error : ERROR_INTERNET_OPERATION_CANCELLED);
  return finished && send->ok;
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
  readEnd_ = ReadEnd::kNotRead;
  // An HTTPS answer is believed only where the chain WinINet reports is its own connection's
  // (net/wininet_own_chain.h): the server is claimed for this request, no redirect is followed
  // (libcurl's route follows one, checking each connection itself) and the server is asked to close
  // the connection with its answer.
  std::shared_ptr<const void> claim;
  if (secure_) {
    const net::ServerClaim claimed = net::claimWinInetServer(host_, port_, claim);
    if (claimed != net::ServerClaim::kClaimed) {
      VLOG("utility::CHttpClient::perform", L"not sent over WinINet: %s:%d %s", host_.c_str(), static_cast<int>(port_),
           claimed == net::ServerClaim::kBusy
               ? L"has another HTTPS request under way, whose certificate could not be told from this one's"
               : L"was answered before, and WinINet reports that connection's certificate for every later one");
      if (HINTERNET h = takeHandle(connectHandle_)) InternetCloseHandle(h);
      if (sink_) sink_->onHttpError(kStageSendRequest, static_cast<int>(ERROR_INTERNET_SEC_INVALID_CERT));
      return false;
    }
    headerText += kCloseConnection;
  }
  bool result = false;
  const wchar_t* accept[] = {L"*/*", nullptr};
  DWORD flags = kRequestFlags | (secure_ ? INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT : 0);
  HINTERNET request = HttpOpenRequestW(connection, L"GET", path_.c_str(), L"HTTP/1.1", nullptr, accept, flags, 1);
  if (request) {
    // Waiting for the answer headers is bounded as well (30 s, the system's usual default), also where
    // the WinINet implementation would otherwise wait for ever.
    DWORD headerTimeout = kHeaderTimeoutMs;
    InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &headerTimeout, sizeof(headerTimeout));
    InternetSetOptionW(request, INTERNET_OPTION_SEND_TIMEOUT, &headerTimeout, sizeof(headerTimeout));
    if (secure_) {
      // Revocation is checked best effort: WinINet (Wine's always, Windows' where the user's settings
      // ask for it) refuses a certificate whose revocation status it cannot learn, which is every
      // certificate that names no revocation server and every one whose server is out of reach. The
      // installer's own check of the answer's certificate still refuses a revoked one.
      DWORD security = 0;
      DWORD size = sizeof(security);
      InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, &size);
      security |= SECURITY_FLAG_IGNORE_REVOCATION;
      InternetSetOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof(security));
    }
    if (!adoptHandle(requestHandle_, request)) request = nullptr;  // cancelled meanwhile
  }
  net::PeerVerdict peer;
  bool metBefore = false;
  if (!request || !sendRequest(request, headerText, claim)) {
    const DWORD err = GetLastError();
    peer.problem = net::winInetCertificateProblem(err);
    if (currentThreadStopRequested()) {
      VLOG("utility::CHttpClient::perform", L"request stopped before its answer");
    } else if (peer.problem != net::CertificateProblem::kNone) {
      VLOG("utility::CHttpClient::perform", L"certificate refused: %s over WinINet: %s (%s)", host_.c_str(),
           net::certificateProblemText(peer.problem), net::winInetErrorText(err).c_str());
    } else {
      VLOG("utility::CHttpClient::perform", L"send request failed: %s, host %s", net::winInetErrorText(err).c_str(),
           host_.c_str());
    }
    if (sink_) sink_->onHttpError(kStageSendRequest, static_cast<int>(err));
  } else if (secure_ && !(peer = verifyAnswerCertificate(request, host_, port_, metBefore)).trusted()) {
    if (metBefore)
      VLOG("utility::CHttpClient::perform",
           L"not believed over WinINet: %s:%d, which reports the certificate of an earlier connection for this one",
           host_.c_str(), static_cast<int>(port_));
    else
      net::logRefusedCertificate("utility::CHttpClient::perform", host_, L"WinINet", peer);
    if (sink_) sink_->onHttpError(kStageSendRequest, static_cast<int>(ERROR_INTERNET_SEC_INVALID_CERT));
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
        result = readAnswer(request, contentLength, claim);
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
// Everything the helper touches (the blocks, the queues, the request handle's value) lives in a state
// it shares: when the transfer's worker is asked to stop while the helper sits in a read that closing
// the handle does not wake (Wine), the transfer returns at once and the helper finishes that read into
// its own block and ends (the receive time-out bounds it). The blocks pass between the threads under
// `lock`.
class ReadAhead {
 public:
  struct Block {
    std::unique_ptr<char[]> data;
    unsigned long size = 0;
  };

  // `closeRequest` closes the request handle; stop() calls it on the transfer's thread so that a read
  // blocked in the helper returns where the system allows it.
  ReadAhead(HINTERNET request, std::shared_ptr<const std::atomic<bool>> cancelled, std::function<void()> closeRequest,
            std::shared_ptr<const void> claim)
      : state_(std::make_shared<State>()), closeRequest_(std::move(closeRequest)) {
    state_->request = request;
    state_->cancelled = std::move(cancelled);
    state_->claim = std::move(claim);
  }
  // Also when a sink throws: the transfer never returns with its reader still asked for blocks.
  ~ReadAhead() {
    if (!ended_) stop();
  }

  bool allocate(unsigned long capacity) {
    State& s = *state_;
    s.capacity = capacity;
    for (Block& b : s.blocks) {
      b.data.reset(new (std::nothrow) char[capacity]);
      if (!b.data) return false;
    }
    return true;
  }

  bool start() {
    // A reader that fails by an exception has ended the answer: next() must not wait for it.
    const std::shared_ptr<State> state = state_;
    return reader_.start([state](const utility::StopToken& stop) { readLoop(*state, stop); },
                         [state] { state->finish(false); });
  }

  // The next full block, or nullptr once the reader has finished and every block was taken, or the
  // transfer is stopping.
  Block* next() {
    State& s = *state_;
    std::unique_lock<std::mutex> guard(s.lock);
    s.ready.wait(guard, [&s] { return !s.full.empty() || s.finished || s.stopped; });
    if (s.stopped || s.full.empty()) return nullptr;
    Block* b = s.full.front();
    s.full.pop_front();
    return b;
  }

  void giveBack(Block* b) {
    State& s = *state_;
    std::lock_guard<std::mutex> guard(s.lock);
    s.free.push_back(b);
    s.ready.notify_all();
  }

  // Ends the reader (the sink refused a block, or threw, or the worker is asked to stop): the request
  // handle is closed here, so a read the reader is blocked in returns where closing wakes it; where it
  // does not (Wine), the gated reads of readLoop keep the wait short, or the receive time-out ends it.
  // Waits for the reader, unless this thread's worker is asked to stop: the reader is then left to
  // end by itself. Never a termination: a thread ended inside WinINet would leave its locks taken.
  void stop() {
    ended_ = true;
    markStopped(*state_);
    if (closeRequest_) closeRequest_();
    reader_.requestStop();
    reader_.joinUnlessStopped();
  }

  // Waits for the reader without asking it to stop (it has finished, or is about to), unless this
  // thread's worker is asked to stop.
  void join() {
    ended_ = true;
    reader_.joinUnlessStopped();
  }

  // True when the reader reached the end of the answer without a failed read.
  bool readToEnd() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->readToEnd && !state_->stopped;
  }

  // What a stop request of the transfer's worker does here (on the stopping thread): next() returns.
  std::function<void()> onWorkerStop() const {
    const std::shared_ptr<State> state = state_;
    return [state] { markStopped(*state); };
  }

 private:
  static constexpr int kBlocks = 4;
  struct State {
    HINTERNET request = nullptr;
    std::shared_ptr<const std::atomic<bool>> cancelled;
    std::shared_ptr<const void> claim;  // the server's claim of an HTTPS request, held while the reader runs
    unsigned long capacity = 0;
    Block blocks[kBlocks];
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Block*> free{&blocks[0], &blocks[1], &blocks[2], &blocks[3]};
    std::deque<Block*> full;
    bool finished = false;
    bool readToEnd = false;
    bool stopped = false;  // the transfer takes no more blocks

    void finish(bool toEnd) {
      std::lock_guard<std::mutex> guard(lock);
      readToEnd = toEnd;
      finished = true;
      ready.notify_all();
    }
  };

  static void markStopped(State& s) {
    std::lock_guard<std::mutex> guard(s.lock);
    s.stopped = true;
    s.ready.notify_all();
  }

  static void readLoop(State& s, const utility::StopToken& stop) {
    uint32_t readSize = net::kMinReadSize;
    DWORD lastDelivery = GetTickCount();
    Block* current = nullptr;
    bool end = false;
    int64_t read = 0;
    const DWORD start = GetTickCount();
    while (!end) {
      if (!current) {
        std::unique_lock<std::mutex> guard(s.lock);
        s.ready.wait(guard, [&s, &stop] { return !s.free.empty() || s.stopped || stop.stopRequested(); });
        if (s.stopped || stop.stopRequested()) break;
        current = s.free.front();
        s.free.pop_front();
        current->size = 0;
      }
      DWORD asked = std::min<DWORD>(readSize, s.capacity - current->size);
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
        if (InternetQueryDataAvailable(s.request, &available, 0, 0) && available > 0 && available < asked) {
          asked = available;
          gated = true;
        }
      }
      if (*s.cancelled) {
        VLOG("utility::CHttpClient::perform", L"transfer cancelled after %lld bytes", read + current->size);
        break;
      }
      if (stop.stopRequested()) break;  // the transfer's thread takes no more blocks
      DWORD got = 0;
      if (!InternetReadFile(s.request, current->data.get() + current->size, asked, &got)) {
        VLOG("utility::CHttpClient::perform", L"read failed, error %d after %lld bytes",
             static_cast<int>(GetLastError()), read + current->size);
        break;
      }
      const DWORD now = GetTickCount();
      if (!gated && asked == readSize) readSize = net::nextReadSize(asked, got, now - before);
      current->size += got;
      end = got == 0;
      const bool due = end || current->size == s.capacity || now - lastDelivery >= CHttpClient::kDeliverIntervalMs;
      if (current->size > 0 && due) {
        read += current->size;
        std::lock_guard<std::mutex> guard(s.lock);
        s.full.push_back(current);
        current = nullptr;
        lastDelivery = now;
        s.ready.notify_all();
      }
    }
    s.finish(end);
  }

  // Below this rate reads take only what has arrived (see readLoop).
  static constexpr int64_t kFastLinkBytesPerS = 1048576;
  std::shared_ptr<State> state_;
  std::function<void()> closeRequest_;
  bool ended_ = false;
  RunableThread reader_{"readAhead", false};  // joined at the end of every answer: no log line for that
};

}  // namespace

bool CHttpClient::readAnswer(void* request, int64_t contentLength, const std::shared_ptr<const void>& claim) {
  std::shared_ptr<const std::atomic<bool>> cancelled;
  {
    std::lock_guard<std::mutex> lock(handleLock_);
    cancelled = cancelled_;
  }
  ReadAhead reader(
      request, cancelled,
      [this] {
        if (HINTERNET h = takeHandle(requestHandle_)) InternetCloseHandle(h);
      },
      claim);
  if (!reader.allocate(kReadBlockSize)) {
    VLOG("utility::CHttpClient::perform", L"no memory for the read buffers");
    return false;
  }
  // A stop request of the worker wakes this thread wherever it waits for the reader.
  utility::StopCallbackScope onStop(reader.onWorkerStop());
  if (!reader.start()) {
    VLOG("utility::CHttpClient::perform", L"no thread for reading the answer");
    return false;
  }
  int64_t total = 0;
  while (ReadAhead::Block* block = reader.next()) {
    total += block->size;
    if (sink_ && !sink_->onHttpRecvData(block->data.get(), block->size)) {
      readEnd_ = ReadEnd::kRefused;
      reader.stop();
      return false;
    }
    reader.giveBack(block);
  }
  if (currentThreadStopRequested()) {
    readEnd_ = ReadEnd::kStopped;
    reader.stop();
    return false;
  }
  reader.join();
  if (!reader.readToEnd()) {
    readEnd_ = ReadEnd::kReadFailed;
    return false;
  }
  // A connection that ends before the announced length is a failed read, not a complete answer.
  if (contentLength >= 0 && total < contentLength) {
    VLOG("utility::CHttpClient::perform", L"connection closed after %lld of %lld bytes", total, contentLength);
    readEnd_ = ReadEnd::kClosedEarly;
    return false;
  }
  readEnd_ = ReadEnd::kToEnd;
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
