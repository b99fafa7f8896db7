#include <gtest/gtest.h>
#include <windows.h>

#include "common/log.h"
#include "config/config_imp.h"
#include "config/endpoint_override.h"

namespace {

TEST(EndpointOverride, AcceptsOnlyLoopbackBases) {
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"http://127.0.0.1:18080", L"http://127.0.0.1:18080"},
      {L"https://127.0.0.1:18443/", L"https://127.0.0.1:18443"},
      {L"http://127.2.3.4", L"http://127.2.3.4"},
      {L"HTTP://LocalHost:8080", L"http://localhost:8080"},
      {L"http://[::1]:9000", L"http://[::1]:9000"},
      {L"http://10.0.0.1:18080", L""},
      {L"https://example.com", L""},
      {L"http://127.0.0.1.example.com", L""},
      {L"http://128.0.0.1", L""},
      {L"http://127.0.0.256", L""},
      {L"http://127.0.0", L""},
      {L"http://localhost@example.com", L""},
      {L"http://127.0.0.1:18080/path", L""},
      {L"ftp://127.0.0.1", L""},
      {L"127.0.0.1:18080", L""},
      {L"http://127.0.0.1:", L""},
      {L"http://127.0.0.1:99999", L""},
      {L"http://", L""},
      {L"", L""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(endpoint::loopbackBase(r.first), r.second) << testing::PrintToString(std::wstring(r.first));
}

TEST(EndpointOverride, RewriteKeepsPathAndQuery) {
  const std::wstring base = L"http://127.0.0.1:18080";
  const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> rows[] = {
      {L"https://res.veltro.example.com/player_files/en/corvane", L"http://127.0.0.1:18080",
       L"http://127.0.0.1:18080/player_files/en/corvane"},
      {L"https://api-kr.example.com:8443/check/machine/channel?m=", L"http://127.0.0.1:18080",
       L"http://127.0.0.1:18080/check/machine/channel?m="},
      {L"https://www.google-analytics.com/mp/collect?measurement_id=G-1&api_secret=x", L"https://127.0.0.1:18443",
       L"https://127.0.0.1:18443/mp/collect?measurement_id=G-1&api_secret=x"},
      {L"https://host.example.com?q=1", L"http://127.0.0.1:18080", L"http://127.0.0.1:18080?q=1"},
      {L"https://host.example.com", L"http://127.0.0.1:18080", L"http://127.0.0.1:18080"},
      {L"https://host.example.com/x", L"", L"https://host.example.com/x"},
      {L"not a url", L"http://127.0.0.1:18080", L"not a url"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(endpoint::rewriteUrl(std::get<0>(r), std::get<1>(r)), std::get<2>(r));
}

TEST(EndpointOverride, EnvironmentReaderAndConfigUrls) {
  SetEnvironmentVariableW(L"VELTRO_ENDPOINT", L"http://127.0.0.1:18080");
  EXPECT_EQ(endpoint::readOverrideFromEnvironment(), L"http://127.0.0.1:18080");
  SetEnvironmentVariableW(L"VELTRO_ENDPOINT", L"http://10.0.0.1:18080");
  static std::wstring logged;
  common::setLogCallback([](const char*, int, const wchar_t* text) { logged = text; });
  EXPECT_EQ(endpoint::readOverrideFromEnvironment(), L"");
  common::setLogCallback(nullptr);
  EXPECT_NE(logged.find(L"ignored"), std::wstring::npos);
  SetEnvironmentVariableW(L"VELTRO_ENDPOINT", L"https://example.com");
  EXPECT_EQ(endpoint::readOverrideFromEnvironment(), L"");
  SetEnvironmentVariableW(L"VELTRO_ENDPOINT", nullptr);
  EXPECT_EQ(endpoint::readOverrideFromEnvironment(), L"");

  ConfigImp* c = ConfigImp::instance();
  const std::wstring before = c->getEndpointBase();
  c->setEndpointBase(L"http://127.0.0.1:18080");
  EXPECT_EQ(c->getPlayerFilesUrl(), L"http://127.0.0.1:18080/player_files/en/corvane");
  EXPECT_EQ(c->getPlayerFilesSpareUrl(), L"http://127.0.0.1:18080/player_files/en/corvane");
  EXPECT_EQ(c->getPackageUrl(), L"http://127.0.0.1:18080/download/package/Veltro9.0.exe");
  EXPECT_EQ(c->getChannelApiUrl(), L"http://127.0.0.1:18080/check/machine/channel?m=");
  EXPECT_EQ(c->getOpenIdConfigUrl(L"35058"), L"http://127.0.0.1:18080/player_files/openidconfig/35058.data");
  EXPECT_EQ(c->getCollectionUrl(), L"http://127.0.0.1:18080/collection/biz/upload");
  EXPECT_EQ(c->getGa4CollectUrl(), L"http://127.0.0.1:18080/mp/collect");
  EXPECT_EQ(c->getHomePage(), L"http://127.0.0.1:18080/");
  EXPECT_EQ(c->getLicenceUrl(), L"http://127.0.0.1:18080/other/protocol.html");
  EXPECT_EQ(c->getHomePage2().rfind(L"http://127.0.0.1:18080/", 0), 0u);
  c->setJumpUrl(L"https://forum.example.org/x");  // delivered by the server: used as served
  EXPECT_EQ(c->getHomePage2(), L"https://forum.example.org/x");
  c->jumpUrl = L"00";
  c->setEndpointBase(L"http://10.0.0.1:18080");
  EXPECT_EQ(c->getEndpointBase(), L"");
  EXPECT_EQ(c->getPlayerFilesUrl().find(L"10.0.0.1"), std::wstring::npos);
  c->setEndpointBase(before);
}

}  // namespace
