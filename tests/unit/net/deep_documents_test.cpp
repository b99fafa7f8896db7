// Server documents nested far deeper than any real one: every parser reads them without recursion
// (a recursive parse of 100 000 "[" overflows the stack and ends the process) and refuses or ignores
// them like any other unusable document.
#include <gtest/gtest.h>

#include <string>

#include "model/channel_settings.h"
#include "model/customer_info.h"
#include "model/player_url_parse.h"

namespace {

const size_t kDepth = 100000;

std::string opened() { return std::string(kDepth, '['); }
std::string closed() { return std::string(kDepth, '[') + std::string(kDepth, ']'); }

TEST(DeepDocuments, EveryParserSurvivesAndRefuses) {
  const std::string bodies[] = {opened(), closed(), "{\"result\":" + closed() + "}",
                                "{\"channelOpenId\":\"5\",\"x\":" + closed() + "}",
                                "{\"daz9\":" + opened(), "{\"homeurl\":{\"en\":" + closed() + "}}"};
  for (const std::string& body : bodies) {
    const std::string what = body.substr(0, 12);
    playerfiles::ServerData data;
    data.playerUrl = L"http://default/p.exe";
    playerfiles::applyPlayerFiles(body, playerfiles::Edition::k9, L"en", data);
    EXPECT_EQ(L"http://default/p.exe", data.playerUrl) << what;

    EXPECT_FALSE(customer_info::parseCustomerInfo(body, "en").hasCustomerLink) << what;
    EXPECT_NE(customer_info::ChannelStatus::Ok, customer_info::parseChannelAnswer(body).status) << what;
    GameList games;
    EXPECT_EQ(0u, customer_info::appendAppList(body, games)) << what;
    ChannelSettings settings;
    customer_info::applyCustomerSettings(body, settings);
    EXPECT_TRUE(settings.shortcutName.empty()) << what;
    std::string out, old;
    EXPECT_NE(ConfigRewrite::Rewritten, rewriteChannelOpenId(body, "1", out, old)) << what;
  }
}

}  // namespace
