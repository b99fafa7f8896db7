// A stop request of the worker running a transfer ends it on every route, without terminating the
// worker: WinINet (its handles closed from the stopping thread, the read-ahead helper joined or left
// to end by itself) and libcurl (its connection shut down from the stopping thread), into a file or
// memory, while the body trickles in, while it has gone silent, and while the server has not answered
// yet (under Wine, closing WinINet handles does not wake a thread waiting for the answer headers: the
// send runs on a helper the worker stops waiting for). Prints how long each stop took, from the request to the join.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/text.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/test_support.h"
#include "utility/runable_thread.h"

using testing_support::TempDir;

namespace {

enum class Route { kWinInetFile, kWinInetMemory, kCurlFile, kCurlMemory };

struct StopCase {
  const char* name;
  Route route;
  const char* knobs;  // for the path /pkg/stop.exe
};

const StopCase kCases[] = {
    {"WinINet file, body trickling", Route::kWinInetFile, R"({"size":8000000,"rate":200000})"},
    {"WinINet memory, body trickling", Route::kWinInetMemory, R"({"size":400000,"rate":20000})"},
    {"libcurl file, body trickling", Route::kCurlFile, R"({"size":8000000,"rate":200000})"},
    {"libcurl memory, body trickling", Route::kCurlMemory, R"({"size":400000,"rate":20000})"},
    {"libcurl file, no answer yet", Route::kCurlFile, R"({"size":1000,"delay":20})"},
    {"libcurl memory, no answer yet", Route::kCurlMemory, R"({"size":1000,"delay":20})"},
    {"libcurl file, answer gone silent", Route::kCurlFile, R"({"size":8000000,"stall_after":100000,"stall_hold":20})"},
    {"WinINet file, no answer yet", Route::kWinInetFile, R"({"size":1000,"delay":20})"},
    {"WinINet memory, no answer yet", Route::kWinInetMemory, R"({"size":1000,"delay":20})"},
    {"WinINet file, answer gone silent", Route::kWinInetFile,
     R"({"size":8000000,"stall_after":100000,"stall_hold":20})"},
};

TEST(StopTransfer, AStopRequestEndsTheTransferOnEveryRouteAndTheWorkerIsJoined) {
  if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
  for (const StopCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(simclient::reset());
    ASSERT_TRUE(simclient::configure(std::string(R"({"paths":{"/pkg/stop.exe":)") + c.knobs + "}}"));
    TempDir dir;
    const std::wstring path = dir.file(L"p.exe");
    std::atomic<bool> started{false}, returned{false}, succeeded{false};
    utility::CHttpDownloader wininet;
    RunableThread worker("stop-test");
    ASSERT_TRUE(worker.start([&](const utility::StopToken&) {
      started = true;
      bool ok = false;
      std::string memory;
      const std::string url = simclient::urlA("/pkg/stop.exe");
      switch (c.route) {
        case Route::kWinInetFile:
          ok = wininet.download2file(common::fromAnsi(url), path, nullptr, false);
          break;
        case Route::kWinInetMemory:
          ok = wininet.download2memory(memory, common::fromAnsi(url));
          break;
        case Route::kCurlFile:
          ok = VTCurlDownloader().downloadFile(common::toAnsi(path), url, nullptr);
          break;
        case Route::kCurlMemory:
          ok = VTCurlDownloader().downloadMemory(url, memory);
          break;
      }
      succeeded = ok;
      returned = true;
    }));
    // Let the transfer get going: connected and, with a rate, part of the body received.
    while (!started) Sleep(10);
    Sleep(700);
    ASSERT_FALSE(returned) << "the transfer ended before the stop: the case does not test anything";

    const DWORD begin = GetTickCount();
    worker.requestStop();
    const bool joined = worker.stop(10000);  // far above what a stop takes: a worker still running then is a fault
    const DWORD took = GetTickCount() - begin;
    std::printf("[ figure ] stop during \"%s\": %lu ms from the request to the join\n", c.name, took);
    EXPECT_TRUE(joined && returned) << "the worker did not stop";
    EXPECT_LT(took, 3000u) << "the stop waited for the server";
    // A libcurl transfer sees a stop in its progress callback only about once a second while nothing
    // arrives; its connection shut down by the stop wakes it at once, well within the grace a worker
    // gives a piece connection before leaving it running.
    if (c.route == Route::kCurlFile || c.route == Route::kCurlMemory)
      EXPECT_LT(took, RunableThread::kHelperGraceMs) << "the libcurl transfer waited for its next progress call";
    EXPECT_FALSE(succeeded);
  }
}

}  // namespace
