// A libcurl transfer asked to stop while its host name is still being looked up returns at once: the
// lookup runs on a thread of libcurl's that nothing interrupts, and a transfer that waited for it kept
// its worker past every stop bound. The system's lookup is replaced here by one that answers only when
// the test lets it (a DNS server that never answers).
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "net/curl_downloader.h"
#include "common/text.h"
#include "net/curl_global.h"
#include "tests/support/loopback_http.h"
#include "tests/support/test_support.h"
#include "utility/runable_thread.h"

// The import slot through which libcurl calls the system's getaddrinfo.
extern "C" void* veltro_imp_getaddrinfo __asm__("__imp__getaddrinfo@16");

namespace {

HANDLE g_entered = nullptr;          // set when a lookup has begun
HANDLE g_answer = nullptr;           // set by the test: the lookups then fail
std::atomic<int> g_lookupsInside{0};  // lookups not returned yet: the events live until it is 0

int WSAAPI lookupThatWaits(const char*, const char*, const addrinfo*, addrinfo** result) {
  ++g_lookupsInside;
  *result = nullptr;
  SetEvent(g_entered);
  WaitForSingleObject(g_answer, 60000);
  --g_lookupsInside;
  return WSAHOST_NOT_FOUND;
}

// A loopback port where nothing listens.
int closedPort() {
  const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof(address);
  int port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  closesocket(probe);
  return port;
}

// A memory download of `url`, straight (no proxy); true when it succeeded.
bool downloadDirectly(const std::string& url) {
  VTCurlDownloader curl;
  curl.setProxy("");
  std::string out;
  return curl.downloadMemory(url, out);
}

// Runs `job` on a worker of its own (the transfer then watches the worker's stop flag) or on this
// thread (a plain perform), and waits for its end.
template <typename Job>
void runTransfer(bool onWorker, Job job) {
  if (!onWorker) return job();
  RunableThread worker("lookup-test-transfer");
  ASSERT_TRUE(worker.start([&](const utility::StopToken&) { job(); }));
  ASSERT_TRUE(worker.stop(20000));
}

// Points the import slot at `replacement` for the life of the object.
class ImportSlot {
 public:
  ImportSlot(void** slot, void* replacement) : slot_(slot), saved_(*slot) { write(replacement); }
  ~ImportSlot() { write(saved_); }

 private:
  void write(void* value) {
    DWORD old = 0;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    InterlockedExchangePointer(slot_, value);
    VirtualProtect(slot_, sizeof(void*), old, &old);
  }
  void** slot_;
  void* saved_;
};

}  // namespace

TEST(CurlLookupStop, AStopDuringAHostLookupThatNeverAnswersIsJoinedWithinTheBound) {
  net::curlGlobalInit();
  g_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_answer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const int leftBefore = net::curlLookupsLeftRunning();
  testing_support::TempDir dir;
  const std::string target = common::toAnsi(dir.file(L"package.part"));
  const std::string neverAnswers = "http://lookup-never-answers.invalid/player_files";
  // The last operation first reaches a server by its address, which sends it on to a host name whose
  // lookup never answers: the time libcurl counts for lookups is then that of the first hop.
  testing_support::LoopbackHttp redirect;
  redirect.on("/player_files", {{302, "", neverAnswers}});
  const std::string redirected = "http://127.0.0.1:" + std::to_string(redirect.port()) + "/player_files";
  constexpr int kOperations = 4;
  {
    ImportSlot slot(&veltro_imp_getaddrinfo, reinterpret_cast<void*>(&lookupThatWaits));
    for (int operation = 0; operation < kOperations; ++operation) {
      SCOPED_TRACE(operation);
      ResetEvent(g_entered);
      std::atomic<bool> ok{true};
      RunableThread worker("lookup-test");
      ASSERT_TRUE(worker.start([&](const utility::StopToken&) {
        VTCurlDownloader curl;
        curl.setProxy("");
        std::string out;
        if (operation == 0) ok = curl.downloadMemory(neverAnswers, out);
        if (operation == 1) ok = curl.postRequest("{}", out, neverAnswers, {});
        if (operation == 2) ok = curl.downloadFile(target, neverAnswers, nullptr);
        if (operation == 3) ok = curl.downloadMemory(redirected, out);
      }));
      ASSERT_EQ(WaitForSingleObject(g_entered, 20000), WAIT_OBJECT_0);
      // While the transfer is inside libcurl, libcurl is not cleaned up under it.
      EXPECT_EQ(net::curlTransfersInside(), 1);
      worker.requestStop();
      const DWORD begin = GetTickCount();
      EXPECT_TRUE(worker.stop(1000));
      std::printf("stop during the lookup (operation %d): joined after %lu ms\n", operation,
                  static_cast<unsigned long>(GetTickCount() - begin));
      EXPECT_FALSE(ok);
      EXPECT_EQ(net::curlTransfersInside(), 0);
    }
    // A lookup that outlasts the connect time-out, with no stop: libcurl ends the transfer and leaves
    // the lookup's thread behind all the same, on a worker's thread and on one without a worker.
    for (const bool onWorker : {true, false}) {
      SCOPED_TRACE(onWorker);
      bool ok = true;
      runTransfer(onWorker, [&] { ok = downloadDirectly(neverAnswers); });
      EXPECT_FALSE(ok);
    }
    // Each left a lookup thread behind, and libcurl is not cleaned up under them: nothing says when
    // they end, so the process ends as with a worker left running.
    EXPECT_EQ(leftBefore + kOperations + 2, net::curlLookupsLeftRunning());
    EXPECT_FALSE(net::curlGlobalCleanupIfIdle());
    // The lookups left running end by themselves once the system answers.
    SetEvent(g_answer);
    for (int waited = 0; g_lookupsInside.load() > 0 && waited < 20000; waited += 10) Sleep(10);
    EXPECT_EQ(g_lookupsInside.load(), 0);
  }
  if (g_lookupsInside.load() == 0) {  // otherwise a lookup still uses them: left for the process's end
    CloseHandle(g_entered);
    CloseHandle(g_answer);
  }
}

// Transfers whose lookups ended (an address, "localhost", a redirect to an address, a refused
// connection) leave nothing running: counted, they would end every such run without teardown.
TEST(CurlLookupStop, TransfersWhoseLookupsEndedLeaveNothingRunning) {
  net::curlGlobalInit();
  const int port = closedPort();
  ASSERT_NE(port, 0);
  const std::string refused = "http://127.0.0.1:" + std::to_string(port) + "/player_files";
  for (const bool onWorker : {true, false}) {
    SCOPED_TRACE(onWorker);
    const int leftBefore = net::curlLookupsLeftRunning();
    testing_support::LoopbackHttp redirect;
    redirect.on("/player_files", {{302, "", refused}});
    const std::string urls[] = {"http://127.0.0.1:" + std::to_string(redirect.port()) + "/player_files",
                                "http://localhost:" + std::to_string(port) + "/player_files"};
    for (const std::string& url : urls) {
      SCOPED_TRACE(url);
      bool ok = true;
      runTransfer(onWorker, [&] { ok = downloadDirectly(url); });
      EXPECT_FALSE(ok);  // the redirect ends at the port where nothing listens
    }
    EXPECT_EQ(leftBefore, net::curlLookupsLeftRunning());
  }
}
