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
#include "tests/support/test_support.h"
#include "utility/runable_thread.h"

// The import slot through which libcurl calls the system's getaddrinfo.
extern "C" void* veltro_imp_getaddrinfo __asm__("__imp__getaddrinfo@16");

namespace {

HANDLE g_entered = nullptr;  // set when a lookup has begun
HANDLE g_answer = nullptr;   // set by the test: the lookup then fails
HANDLE g_left = nullptr;     // set when the lookup returns

int WSAAPI lookupThatWaits(const char*, const char*, const addrinfo*, addrinfo** result) {
  *result = nullptr;
  SetEvent(g_entered);
  WaitForSingleObject(g_answer, 60000);
  SetEvent(g_left);
  return WSAHOST_NOT_FOUND;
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
  g_left = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  testing_support::TempDir dir;
  const std::string target = common::toAnsi(dir.file(L"package.part"));
  {
    ImportSlot slot(&veltro_imp_getaddrinfo, reinterpret_cast<void*>(&lookupThatWaits));
    for (int operation = 0; operation < 3; ++operation) {
      SCOPED_TRACE(operation);
      ResetEvent(g_entered);
      std::atomic<bool> ok{true};
      RunableThread worker("lookup-test");
      ASSERT_TRUE(worker.start([&ok, operation, target](const utility::StopToken&) {
        VTCurlDownloader curl;
        curl.setProxy("");
        std::string out;
        const std::string url = "http://lookup-never-answers.invalid/player_files";
        if (operation == 0) ok = curl.downloadMemory(url, out);
        if (operation == 1) ok = curl.postRequest("{}", out, url, {});
        if (operation == 2) ok = curl.downloadFile(target, url, nullptr);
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
    // Each stop left a lookup thread behind, and libcurl is not cleaned up under them: nothing says
    // when they end, so the process ends as with a worker left running.
    EXPECT_EQ(3, net::curlLookupsLeftRunning());
    EXPECT_FALSE(net::curlGlobalCleanupIfIdle());
    // The lookups left running end by themselves once the system answers.
    SetEvent(g_answer);
    EXPECT_EQ(WaitForSingleObject(g_left, 20000), WAIT_OBJECT_0);
  }
  CloseHandle(g_entered);
  CloseHandle(g_answer);
  CloseHandle(g_left);
}
