// The player-files worker against the simulator: the four routes in order, the parse task on the UI
// thread, the failure event, and the follow-up channel requests.
#include "tests/sim_net/model_sim_fixture.h"

namespace {

const char kPlayerFiles[] = "/player_files/en/corvane";
const char kWinInetAgentStart[] = "Mozilla/5.0 (Windows NT 6.1)";

using PlayerUrlSim = ModelSimTest;

TEST_F(PlayerUrlSim, RoutesFallBackInOrderUntilAJsonObjectArrives) {
  // WinINet primary and secondary get 500; libcurl primary gets the 500 page (not JSON); the fourth
  // request, libcurl on the secondary URL, gets the document.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/player_files/en/corvane":{"status":500,"times":3}}})"));
  model->_threadGetPlayerUrl();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return model->playerUrlReady; }, 5000));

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
  ASSERT_TRUE(testing_support::pumpUntil([&] { return model->playerUrlReady; }, 5000));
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

}  // namespace
