// The player-files worker against the simulator: the four routes in order, the parse task on the UI
// thread, the failure event, and the follow-up channel requests.
#include "tests/sim_net/model_sim_fixture.h"

#include "tests/support/log_capture.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const char kPlayerFiles[] = "/player_files/en/corvane";
const char kWinInetAgentStart[] = "Mozilla/5.0 (Windows NT 6.1)";

using PlayerUrlSim = ModelSimTest;

TEST_F(PlayerUrlSim, RoutesFallBackInOrderUntilAJsonObjectArrives) {
  // WinINet primary and secondary get 500; libcurl primary gets the 500 page (not JSON); the fourth
  // request, libcurl on the secondary URL, gets the document.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/player_files/en/corvane":{"status":500,"times":3}}})"));
  model->_threadGetPlayerUrl();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return model->playerUrlReady.load(); }, 5000));

  auto reqs = simclient::requests(kPlayerFiles);
  ASSERT_EQ(4u, reqs.size());
  EXPECT_EQ(0u, reqs[0].userAgent.find(kWinInetAgentStart));
  EXPECT_EQ(0u, reqs[1].userAgent.find(kWinInetAgentStart));
  EXPECT_EQ("Mozilla/5.0", reqs[2].userAgent);
  EXPECT_EQ("Mozilla/5.0", reqs[3].userAgent);

  EXPECT_EQ(simclient::url("/pkg/Veltro9.0.exe"), model->playerUrl);
  EXPECT_EQ(simclient::url("/spare/Veltro9.0.exe"), model->playerSpareUrl);
  EXPECT_EQ(simclient::url("/pkg/Veltro4.0.exe"), model->player4Url);
  EXPECT_EQ(32u, model->packageMd5.size());
  EXPECT_EQ(simclient::url("/home/en"), config->jumpUrl);
  EXPECT_TRUE(events.matching(L"addEvent download_address_fail").empty());
  // The follow-up requests ran on the same worker.
  EXPECT_EQ(1u, simclient::requests("/player_files/openidconfig/35058.data").size());
  EXPECT_EQ(1u, simclient::requests("/player_files/en/corvaneex").size());
}

TEST_F(PlayerUrlSim, HtmlAnswerWithStatus200IsParsedAndReportedWithoutLibcurl) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/player_files/en/corvane":{"html":true}}})"));
  model->_threadGetPlayerUrl();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return model->playerUrlReady.load(); }, 5000));
  EXPECT_EQ(1u, simclient::requests(kPlayerFiles).size());
  EXPECT_EQ(1u, events.matching(L"addEvent download_address_fail").size());
  EXPECT_TRUE(model->playerUrl.empty());
  EXPECT_EQ(1u, simclient::requests("/player_files/en/corvaneex").size());  // follow-ups still made
}

TEST_F(PlayerUrlSim, NoRouteReachesAServerSoTheFlagIsSetAndFollowUpsAreSkipped) {
  config->setEndpointBase(L"http://127.0.0.1:1");
  model->_threadGetPlayerUrl();
  EXPECT_TRUE(model->playerUrlReady);
  EXPECT_EQ(1u, events.matching(L"addEvent download_address_fail").size());
  testing_support::pumpFor(200);
  EXPECT_TRUE(model->playerUrl.empty());
}

// The run ends while a server document has not answered: the worker stops at once, and the log and
// the events say it stopped, not that a route failed (no failure line, no failure event, no fall-back
// to the next route).
TEST_F(PlayerUrlSim, AStopWhileADocumentIsAwaitedIsLoggedAsAStop) {
  struct Case {
    const char* path;   // the request that never answers
    const wchar_t* stopLine;
  } cases[] = {
      {kPlayerFiles, L"DownloaderModel::_threadGetPlayerUrl: player files request stopped"},
      {"/player_files/en/corvaneex", L"DownloaderModel::_threadCustomerInfo: request stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(simclient::reset());
    ASSERT_TRUE(simclient::configure(std::string(R"({"paths":{")") + c.path + R"(":{"delay":30}}})"));
    if (!model) model = DownloaderModel::instance();
    model->openId = L"1234";
    testing_support::LogCapture log(true);
    model->startPlayerUrlWorker();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return simclient::requests(c.path).size() == 1; }, 20000));
    const DWORD begin = GetTickCount();
    model->close();
    EXPECT_LT(GetTickCount() - begin, 2500u);
    EXPECT_FALSE(model->workersLeft());
    EXPECT_TRUE(log.contains(c.stopLine));
    for (const std::wstring& line : log.lines()) {
      EXPECT_EQ(line.find(L"error"), std::wstring::npos) << testing::PrintToString(line);
      EXPECT_EQ(line.find(L"not json"), std::wstring::npos) << testing::PrintToString(line);
    }
    EXPECT_EQ(1u, simclient::requests(c.path).size());  // no other route tried
    EXPECT_TRUE(events.matching(L"addEvent download_address_fail").empty());
    DownloaderModel::destroyInstance();
    model = nullptr;
  }
  model = DownloaderModel::instance();
}

// The highest private memory of this process seen while alive (sampled every 5 ms), in bytes.
class PeakMemory {
 public:
  PeakMemory() : thread_([this] {
    while (!stop_) {
      sample();
      Sleep(5);
    }
  }) {}
  ~PeakMemory() { stopSampling(); }
  size_t stopSampling() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    sample();
    return peak_;
  }

 private:
  void sample() {
    using Query = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
    static const Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo")));
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (query && query(GetCurrentProcess(), &counters, sizeof(counters)) && counters.PagefileUsage > peak_)
      peak_ = counters.PagefileUsage;
  }
  std::atomic<bool> stop_{false};
  size_t peak_ = 0;
  std::thread thread_;
};

// A hostile or broken server: an answer without end, or one nested 100 000 deep. Every route fails
// (WinINet and libcurl stop at 4 MiB, the parse does not recurse), the run keeps the build's own
// package URLs and the process stays well under 100 MB.
class HostilePlayerFilesSim : public ModelSimTest {
 protected:
  void expectDefaultUrlsAfter(const std::string& knobs);
};

void HostilePlayerFilesSim::expectDefaultUrlsAfter(const std::string& knobs) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/player_files/en/corvane":)" + knobs + "}}"));
  PeakMemory memory;
  model->_threadGetPlayerUrl();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return model->playerUrlReady.load(); }, 30000));
  testing_support::pumpFor(200);
  const size_t peak = memory.stopSampling();
  std::printf("peak private bytes while the answers were read: %.1f MiB\n", peak / 1048576.0);
  EXPECT_LT(peak, 100u * 1024 * 1024) << "peak private bytes " << peak;
  EXPECT_TRUE(model->playerUrl.empty());  // the download then uses the build's package URLs
  EXPECT_EQ(1u, events.matching(L"addEvent download_address_fail").size());
}

TEST_F(HostilePlayerFilesSim, EndlessAnswerFailsEveryRouteAndKeepsTheDefaultUrls) {
  expectDefaultUrlsAfter(R"({"endless":"[{\"daz9\":"})");
  EXPECT_EQ(4u, simclient::requests(kPlayerFiles).size());
}

TEST_F(HostilePlayerFilesSim, DeeplyNestedAnswerIsRefusedAndKeepsTheDefaultUrls) {
  expectDefaultUrlsAfter(R"({"body":")" + std::string(100000, '[') + R"("})");
}

}  // namespace
