// The upload body: compact JSON, members in their fixed order, common properties then the event's own.
#include <gtest/gtest.h>

#include "report/event_batch.h"

namespace {

// Each call makes a new generator with its own counter, shared by the lambda's copies, so every
// test numbers events from ID1; the second event getting ID2 shows one id is drawn per event, in
// queue order.
std::function<std::string()> counterIds() {
  auto next = std::make_shared<int>(0);
  return [next] { return "ID" + std::to_string(++*next); };
}

// The expected bodies show where each field goes: the first becomes openid, the second becomes
// both daz_mac and device_id, and the third becomes language.
const report::EventIdentity kIdentity{L"1234", L"2-95a09ebb99f6586c7785ea29f4e791e4", L"en"};

// With no fillProperties set, only the common members are written; daz_version and
// downloader_package come from the builder, not from the identity.
TEST(EventBatch, EmptyFillerGivesExactlyTheSixCommonProperties) {
  std::vector<report::EventRecord> events(1);
  events[0].eventKey = L"run_downloader";
  events[0].timeMs = 1700000000000LL;
  EXPECT_EQ(
      "[{\"appId\":1,\"eventId\":\"ID1\",\"eventKey\":\"run_downloader\",\"timestamp\":1700000000000,"
      "\"properties\":{\"daz_version\":\"8.28\",\"daz_mac\":\"2-95a09ebb99f6586c7785ea29f4e791e4\","
      "\"device_id\":\"2-95a09ebb99f6586c7785ea29f4e791e4\",\"openid\":\"1234\",\"language\":\"en\","
      "\"downloader_package\":1}}]",
      report::buildEventBatch(events, kIdentity, counterIds()));
}

TEST(EventBatch, OwnMembersFollowTheCommonOnesAndEventsKeepOrder) {
  std::vector<report::EventRecord> events(2);
  events[0].eventKey = L"download_success";
  events[0].timeMs = 1000;
  // Members added by a filler follow downloader_package, in the order the filler adds them; in the
  // second event, duration comes before ext_field.
  events[0].fillProperties = [](rapidjson::Value& p, rapidjson::Document::AllocatorType& a) {
    report::addStringProperty(p, a, "ext_field", L"aws");
  };
  events[1].eventKey = L"download_duration";
  events[1].timeMs = 1000;
  events[1].fillProperties = [](rapidjson::Value& p, rapidjson::Document::AllocatorType& a) {
    report::addIntProperty(p, a, "duration", 12345);
    report::addStringProperty(p, a, "ext_field", L"aws_ie");
  };
  std::string body = report::buildEventBatch(events, kIdentity, counterIds());
  EXPECT_EQ(
      "[{\"appId\":1,\"eventId\":\"ID1\",\"eventKey\":\"download_success\",\"timestamp\":1000,\"properties\":{"
      "\"daz_version\":\"8.28\",\"daz_mac\":\"2-95a09ebb99f6586c7785ea29f4e791e4\",\"device_id\":\"2-"
      "95a09ebb99f6586c7785ea29f4e791e4\",\"openid\":\"1234\",\"language\":\"en\",\"downloader_package\":1,"
      "\"ext_field\":\"aws\"}},"
      "{\"appId\":1,\"eventId\":\"ID2\",\"eventKey\":\"download_duration\",\"timestamp\":1000,\"properties\":{"
      "\"daz_version\":\"8.28\",\"daz_mac\":\"2-95a09ebb99f6586c7785ea29f4e791e4\",\"device_id\":\"2-"
      "95a09ebb99f6586c7785ea29f4e791e4\",\"openid\":\"1234\",\"language\":\"en\",\"downloader_package\":1,"
      "\"duration\":12345,\"ext_field\":\"aws_ie\"}}]",
      body);
}

// An empty queue still gives a JSON array, "[]", two characters long.
TEST(EventBatch, EmptyQueueIsShorterThanSixCharacters) {
  EXPECT_EQ("[]", report::buildEventBatch({}, kIdentity, counterIds()));
}

TEST(EventBatch, WideValuesAreWrittenAsUtf8) {
  std::vector<report::EventRecord> events(1);
  events[0].eventKey = L"cancel_download";
  events[0].fillProperties = [](rapidjson::Value& p, rapidjson::Document::AllocatorType& a) {
    report::addStringProperty(p, a, "ext_field", L"\u00e9\"x");
  };
  // The identity is given inline so that language holds a non-ASCII wide character, which is
  // expected as its three UTF-8 bytes.
  std::string body = report::buildEventBatch(events, {L"1", L"d", L"\u4e2d"}, counterIds());
  EXPECT_NE(std::string::npos, body.find("\"language\":\"\xe4\xb8\xad\""));
  // The embedded quote is escaped as \" after the two UTF-8 bytes of é.
  EXPECT_NE(std::string::npos, body.find("\"ext_field\":\"\xc3\xa9\\\"x\""));
}

}  // namespace
