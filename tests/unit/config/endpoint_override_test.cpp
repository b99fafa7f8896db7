/*
 * Tests the endpoint override. loopbackBase turns text into a lower-cased scheme, a loopback host
 * and an optional port, or into empty. rewriteUrl puts that base in front of a URL's path and
 * query. readOverrideFromRegistry reads the machine-wide registry value only. The last test writes
 * that value under HKEY_LOCAL_MACHINE, so it needs the rights to do so. It then gives a base to
 * the shared ConfigImp instance, checks that every address the instance builds goes to that base,
 * and at the end puts back the base it found and removes the value.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "common/log.h"
#include "config/config_imp.h"
#include "config/endpoint_override.h"
#include "tests/support/log_capture.h"

namespace {

TEST(EndpointOverride, AcceptsOnlyLoopbackBases) {
  // Accepted: 127.x.y.z with each part from 0 to 255, localhost in any case, and [::1], with a
  // trailing '/' dropped. Refused: other hosts, names that only begin with a loopback address,
  // user info, any path, a three-part address, an empty or too-large port, other schemes and a
  // missing scheme.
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
  // An empty base or text that is not a URL comes back unchanged. When the URL has no path, the
  // query is joined straight to the base with no '/'.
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

// Writes (or, for null, removes) the override value the way an administrator's "reg add" does.
void setOverrideValue(const wchar_t* value) {
  HKEY key = nullptr;
  // KEY_WOW64_64KEY makes the test write the 64-bit view of the key whatever its own bitness. A
  // failed ASSERT here returns only from this helper, not from the test.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, endpoint::kOverrideKey, 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value)
    RegSetValueExW(key, endpoint::kOverrideValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  else
    RegDeleteValueW(key, endpoint::kOverrideValue);
  RegCloseKey(key);
}

TEST(EndpointOverride, RegistryReaderIgnoresTheEnvironmentAndConfigUrls) {
  testing_support::LogCapture log;
  // A user's environment reaches this elevated process: it must not redirect anything.
  SetEnvironmentVariableW(L"VELTRO_ENDPOINT", L"http://127.0.0.1:18080");
  // With the registry value absent, the environment variable set just before is not read, so the
  // result is empty.
  setOverrideValue(nullptr);
  EXPECT_EQ(endpoint::readOverrideFromRegistry(), L"");
  SetEnvironmentVariableW(L"VELTRO_ENDPOINT", nullptr);

  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"http://127.0.0.1:18080", L"http://127.0.0.1:18080"},
      {L"http://10.0.0.1:18080", L""},
      {L"https://example.com", L""},
  };
  // An accepted value is returned as written. A refused one yields empty and a log line.
  for (const auto& r : rows) {
    setOverrideValue(r.first);
    EXPECT_EQ(endpoint::readOverrideFromRegistry(), r.second) << testing::PrintToString(std::wstring(r.first));
  }
  setOverrideValue(nullptr);
  // Both log lines are checked after the loop, so the capture must live for the whole test.
  EXPECT_TRUE(log.contains(L"test override: vendor endpoints redirected to http://127.0.0.1:18080"));
  EXPECT_TRUE(log.contains(L"Endpoint ignored, not a loopback base: http://10.0.0.1:18080"));

  ConfigImp* c = ConfigImp::instance();
  const std::wstring before = c->getEndpointBase();
  // The base applies to every address getter, so the main and spare player-files addresses become
  // identical.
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
  // The community page keeps its own path under the base, so only the prefix is checked.
  EXPECT_EQ(c->getHomePage2().rfind(L"http://127.0.0.1:18080/", 0), 0u);
  // A jump value delivered by the server is not rewritten onto the base.
  c->setJumpUrl(L"https://forum.example.org/x");  // delivered by the server: used as served
  EXPECT_EQ(c->getHomePage2(), L"https://forum.example.org/x");
  c->jumpUrl = L"00";
  // setEndpointBase refuses a non-loopback base as well. The base becomes empty, and addresses
  // return to the table hosts.
  c->setEndpointBase(L"http://10.0.0.1:18080");
  EXPECT_EQ(c->getEndpointBase(), L"");
  EXPECT_EQ(c->getPlayerFilesUrl().find(L"10.0.0.1"), std::wstring::npos);
  // Puts back the value read before the test, so the tests that follow see their own base again.
  c->setEndpointBase(before);
}

}  // namespace
