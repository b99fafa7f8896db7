// The channel documents: customer information, machine-channel answer, customer settings, game list.
#include <gtest/gtest.h>

#include "model/customer_info.h"

namespace {

using customer_info::ChannelStatus;

// isObject is true only for an object root, with a leading byte-order mark allowed. The language
// is looked up by exact key, with no fall-back, and a member of the wrong type leaves its has flag
// false and its text empty.
TEST(CustomerInfoDocument, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string language;
    bool isObject;
    bool hasError;
    std::wstring error;
    bool hasLink;
    std::wstring link;
  };
  // The en entry has both members, tw has only the error in UTF-8, kr is not an object, and vn has
  // both members with the wrong types.
  const std::string doc =
      "{\"en\":{\"installError\":\"Install failed\",\"customerLink\":\"https://h/help\"},"
      "\"tw\":{\"installError\":\"\xe5\xae\x89\xe8\xa3\x9d\"},\"kr\":\"not an object\","
      "\"vn\":{\"installError\":5,\"customerLink\":[\"x\"]}}";
  const Case cases[] = {
      {"language entry", doc, "en", true, true, L"Install failed", true, L"https://h/help"},
      {"UTF-8 text, link missing", doc, "tw", true, true, L"\u5b89\u88dd", false, L""},
      {"no entry for the language, no fall-back to en", doc, "de", true, false, L"", false, L""},
      {"entry not an object", doc, "kr", true, false, L"", false, L""},
      {"members of other types", doc, "vn", true, false, L"", false, L""},
      {"HTML error page", "<html><body>502 Bad Gateway</body></html>", "en", false, false, L"", false, L""},
      {"root is an array", "[{\"en\":{}}]", "en", false, false, L"", false, L""},
      {"empty answer", "", "en", false, false, L"", false, L""},
      {"truncated", "{\"en\":{\"installError\":\"x", "en", false, false, L"", false, L""},
      {"byte-order mark", "\xEF\xBB\xBF{\"en\":{\"customerLink\":\"l\"}}", "en", true, false, L"", true, L"l"},
  };
  for (const Case& c : cases) {
    customer_info::CustomerInfo info = customer_info::parseCustomerInfo(c.text, c.language);
    EXPECT_EQ(c.isObject, info.isObject) << c.name;
    EXPECT_EQ(c.hasError, info.hasInstallError) << c.name;
    EXPECT_EQ(c.error, info.installError) << c.name;
    EXPECT_EQ(c.hasLink, info.hasCustomerLink) << c.name;
    EXPECT_EQ(c.link, info.customerLink) << c.name;
  }
}

// A channel is set only for code equal to the integer 200 and data a positive integer. Zero,
// negatives, strings and fractions leave the channel empty but the status Ok, and 9000000000 shows
// that values past 32 bits are kept.
TEST(ChannelAnswer, Table) {
  struct Case {
    const char* text;
    ChannelStatus status;
    std::wstring channel;
  };
  // A code given as a string, as 200.0 or left out gives CodeNotRight; a root that is not an
  // object gives NotJson.
  const Case cases[] = {
      {"{\"code\":200,\"data\":4321}", ChannelStatus::Ok, L"4321"},
      {"{\"code\":200,\"data\":0}", ChannelStatus::Ok, L""},
      {"{\"code\":200,\"data\":-3}", ChannelStatus::Ok, L""},
      {"{\"code\":200,\"data\":\"4321\"}", ChannelStatus::Ok, L""},
      {"{\"code\":200}", ChannelStatus::Ok, L""},
      {"{\"code\":200,\"data\":12.5}", ChannelStatus::Ok, L""},
      {"{\"code\":200,\"data\":9000000000}", ChannelStatus::Ok, L"9000000000"},
      {"{\"code\":\"200\",\"data\":4321}", ChannelStatus::CodeNotRight, L""},
      {"{\"code\":404,\"data\":4321}", ChannelStatus::CodeNotRight, L""},
      {"{\"code\":200.0,\"data\":4321}", ChannelStatus::CodeNotRight, L""},
      {"{\"data\":4321}", ChannelStatus::CodeNotRight, L""},
      {"<!DOCTYPE html><html></html>", ChannelStatus::NotJson, L""},
      {"[200,4321]", ChannelStatus::NotJson, L""},
      {"", ChannelStatus::NotJson, L""},
  };
  for (const Case& c : cases) {
    customer_info::ChannelAnswer answer = customer_info::parseChannelAnswer(c.text);
    EXPECT_EQ(c.status, answer.status) << c.text;
    EXPECT_EQ(c.channel, answer.channel) << c.text;
  }
}

// String members are decoded from UTF-8 into the wide fields. A numeric flag is true when
// non-zero, so cleanmodel 2 gives true and ad 0 gives false, and the boolean root becomes 1.
TEST(CustomerSettings, FullDocument) {
  ChannelSettings s;
  ASSERT_TRUE(customer_info::applyCustomerSettings(
      "{\"launch_h\":\"h.png\",\"launch_V\":\"v.png\",\"title\":\"T\xc3\xa9\",\"runapp\":\"com.a\","
      "\"qqlink\":\"q\",\"shortcutname\":\"S\",\"shortcuturl\":\"u\",\"heapsize\":\"512\","
      "\"ad\":0,\"cleanmodel\":2,\"runappstore\":0,\"root\":true}",
      s));
  EXPECT_EQ(L"h.png", s.launchH);
  EXPECT_EQ(L"v.png", s.launchV);
  EXPECT_EQ(L"T\u00e9", s.title);
  EXPECT_EQ(L"com.a", s.runApp);
  EXPECT_EQ(L"q", s.qqLink);
  EXPECT_EQ(L"S", s.shortcutName);
  EXPECT_EQ(L"u", s.shortcutUrl);
  EXPECT_EQ(L"512", s.heapSize);
  EXPECT_FALSE(s.showAd);
  EXPECT_TRUE(s.cleanModel);
  EXPECT_FALSE(s.runAppStore);
  EXPECT_EQ(1, s.rootEnabled);
}

// A fresh ChannelSettings has showAd and runAppStore true, cleanModel false and rootEnabled -1. A
// member of the wrong type, such as root given as 1 or cleanmodel given as true, leaves its field
// as it was, and false is returned only for a root that is not an object.
TEST(CustomerSettings, MissingAndMistypedMembersLeaveFieldsUnchanged) {
  struct Case {
    const char* name;
    std::string text;
    bool parsed;
  };
  const Case cases[] = {
      {"empty object", "{}", true},
      {"wrong types", "{\"title\":5,\"launch_h\":null,\"ad\":\"0\",\"cleanmodel\":true,\"root\":1,\"heapsize\":[]}",
       true},
      {"HTML", "<html>404</html>", false},
      {"array root", "[]", false},
  };
  for (const Case& c : cases) {
    ChannelSettings s;
    s.title = L"keep";
    s.launchH = L"keep-h";
    s.heapSize = L"256";
    EXPECT_EQ(c.parsed, customer_info::applyCustomerSettings(c.text, s)) << c.name;
    EXPECT_EQ(L"keep", s.title) << c.name;
    EXPECT_EQ(L"keep-h", s.launchH) << c.name;
    EXPECT_EQ(L"256", s.heapSize) << c.name;
    EXPECT_TRUE(s.showAd) << c.name;
    EXPECT_FALSE(s.cleanModel) << c.name;
    EXPECT_TRUE(s.runAppStore) << c.name;
    EXPECT_EQ(-1, s.rootEnabled) << c.name;
  }
  // rootEnabled has three states: -1 when unset, 0 for false and 1 for true.
  ChannelSettings s;
  customer_info::applyCustomerSettings("{\"root\":false}", s);
  EXPECT_EQ(0, s.rootEnabled);
}

// appendAppList returns how many records it added; each string member fills one wide field, and
// "1" sets both flags.
TEST(AppList, FullRecordAndDecoding) {
  GameList list;
  EXPECT_EQ(1u, customer_info::appendAppList(
                    "{\"result\":[{\"app_download_url\":\"https://h/g.apk\",\"app_package_name\":\"com.g\","
                    "\"gamename\":\"G\xc3\xa9\",\"game_slt_url\":\"https://h/s.png\",\"resolution\":\"1280x720\","
                    "\"gameid\":\"77\",\"app_icon\":\"https://h/i.ico\",\"app_obb\":\"https://h/o.obb\","
                    "\"from_appstore\":\"1\",\"xapk\":\"1\"}]}",
                    list));
  ASSERT_EQ(1u, list.size());
  const GameEntry& g = list[0];
  EXPECT_EQ(L"https://h/g.apk", g.apkUrl);
  EXPECT_EQ(L"com.g", g.packageName);
  EXPECT_EQ(L"G\u00e9", g.name);
  EXPECT_EQ(L"https://h/s.png", g.gameSltUrl);
  EXPECT_EQ(L"1280x720", g.resolution);
  EXPECT_EQ(L"77", g.gameId);
  EXPECT_EQ(L"https://h/i.ico", g.iconUrl);
  EXPECT_EQ(L"https://h/o.obb", g.obbUrl);
  EXPECT_TRUE(g.fromAppStore);
  EXPECT_TRUE(g.isXapk);
}

// A record is kept when it has a string gameid or a string package name; a name and icon alone, or
// numbers in those places, add nothing. Elements that are not objects are skipped, and a result
// that is missing or not an array adds nothing.
TEST(AppList, Table) {
  struct Case {
    const char* name;
    std::string text;
    size_t added;
  };
  const Case cases[] = {
      {"only gameid is kept", "{\"result\":[{\"gameid\":\"5\"}]}", 1},
      {"only gamename and app_icon is dropped", "{\"result\":[{\"gamename\":\"G\",\"app_icon\":\"i\"}]}", 0},
      {"only package name is kept", "{\"result\":[{\"app_package_name\":\"com.x\"}]}", 1},
      {"numbers where strings belong are ignored", "{\"result\":[{\"gameid\":5,\"app_download_url\":7}]}", 0},
      {"non-object elements skipped", "{\"result\":[1,\"x\",null,{\"gameid\":\"5\"}]}", 1},
      {"result missing", "{\"results\":[{\"gameid\":\"5\"}]}", 0},
      {"result not an array", "{\"result\":{\"gameid\":\"5\"}}", 0},
      {"HTML", "<html><head><title>Error</title></head></html>", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    GameList list;
    EXPECT_EQ(c.added, customer_info::appendAppList(c.text, list)) << c.name;
    EXPECT_EQ(c.added, list.size()) << c.name;
  }
}

// Only the exact string "1" sets a flag; "01", " 1", "true", the number 1 and the boolean true all
// leave it false.
TEST(AppList, FlagsAreTrueOnlyForTheTextOne) {
  const char* values[] = {"\"true\"", "\"01\"", "\"0\"", "1", "true", "\" 1\""};
  for (const char* v : values) {
    GameList list;
    customer_info::appendAppList(
        std::string("{\"result\":[{\"gameid\":\"1\",\"xapk\":") + v + ",\"from_appstore\":" + v + "}]}", list);
    ASSERT_EQ(1u, list.size()) << v;
    EXPECT_FALSE(list[0].isXapk) << v;
    EXPECT_FALSE(list[0].fromAppStore) << v;
  }
}

// Existing entries stay first, and the new records follow in array order.
TEST(AppList, AppendsInArrayOrderAfterExistingEntries) {
  GameList list(1);
  list[0].gameId = L"cmd";
  customer_info::appendAppList("{\"result\":[{\"gameid\":\"a\"},{\"gameid\":\"b\"}]}", list);
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ(L"cmd", list[0].gameId);
  EXPECT_EQ(L"a", list[1].gameId);
  EXPECT_EQ(L"b", list[2].gameId);
}

}  // namespace
