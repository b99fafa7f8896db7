/*
 * Checks the edition and language tables of the process-wide ConfigImp instance: install folders,
 * registry keys, package and installer names, home, community and licence pages, string bundles,
 * analytics pairs and server addresses. The fixture picks an edition with one of the setPlayer
 * calls and then a language, and TearDown puts back edition 9, "en", the jump value "00" and an
 * empty endpoint base. Because every test shares one instance, that reset is what lets each test
 * start from the state DefaultsBeforeIdentity checks, whatever order the tests run in. Most checks
 * compare rows with each other (equal, different, prefix, suffix) rather than spelling out whole
 * addresses.
 */
#include <gtest/gtest.h>

#include <cwctype>
#include <vector>

#include "common/log.h"
#include "config/config_imp.h"

namespace {

// Selects an edition and language on the process-wide table and restores the defaults afterwards.
class ConfigTables : public ::testing::Test {
 protected:
  // The instance outlives each test, so all four resets are needed. Without the jump and endpoint
  // resets, a test that changes them would alter every address a later test reads.
  void TearDown() override {
    c->setPlayer9();
    c->setLanguage(L"en");
    c->jumpUrl = L"00";
    c->setEndpointBase(L"");
  }
  // Any edition number other than 4, 64 or 9 selects edition 3. The edition is set before the
  // language, in the same order TearDown uses.
  void select(int edition, const wchar_t* language) {
    if (edition == 4) c->setPlayer4();
    else if (edition == 64) c->setPlayer64();
    else if (edition == 9) c->setPlayer9();
    else c->setPlayer3();
    c->setLanguage(language);
  }
  // The instance is shared by the whole process and is never deleted by the fixture.
  ConfigImp* c = ConfigImp::instance();
};

// Checks the state TearDown restores, plus the ad id, which no fixture call sets.
TEST_F(ConfigTables, DefaultsBeforeIdentity) {
  EXPECT_TRUE(c->isPlayer9);
  EXPECT_FALSE(c->isPlayer4);
  EXPECT_FALSE(c->isPlayer64);
  EXPECT_EQ(c->getLanguage(), L"en");
  EXPECT_EQ(c->getAdId(), L"Downloader");
  EXPECT_EQ(c->jumpUrl, L"00");
}

TEST_F(ConfigTables, FoldersKeysAndPackagesPerEditionAndColumn) {
  struct Row {
    int edition;
    const wchar_t* language;
    const wchar_t* folder;
    const wchar_t* sub;
    const wchar_t* key;
    const wchar_t* package;
    const wchar_t* installer;
  };
  // Each edition has a cn row whose folder, key and installer differ from the other language's
  // row. The last row shows that the language lookup is case-sensitive.
  const Row rows[] = {
      {4, L"fr", L"Veltro\\Veltro4.0\\", L"4.0\\", L"Software\\Morvek\\Veltro", L"Veltro4.0.exe", L"Veltro.exe"},
      {4, L"cn", L"Corvane\\Veltro4.0\\", L"Veltro4.0\\", L"Software\\corvane\\Veltro", L"Veltro4.0.exe",
       L"vtinst.exe"},
      {64, L"en", L"Veltro\\Veltro64\\", L"Veltro64\\", L"Software\\Morvek\\Veltro64", L"Veltro64.exe",
       L"Veltro.exe"},
      {64, L"cn", L"Corvane\\Veltro64\\", L"Veltro64\\", L"Software\\corvane\\Veltro64", L"Veltro64.exe",
       L"vtinst.exe"},
      {9, L"kr", L"Veltro\\Veltro9\\", L"Veltro9\\", L"Software\\Morvek\\Veltro9", L"Veltro9.0.exe", L"Veltro.exe"},
      {9, L"cn", L"Corvane\\Veltro9\\", L"Veltro9\\", L"Software\\corvane\\Veltro9", L"Veltro9.0.exe",
       L"vtinst.exe"},
      {3, L"tw", L"Veltro\\Veltro3.0\\", L"Veltro3.0\\", L"Software\\Harlenco\\Veltro", L"Veltro3.0.exe",
       L"Veltro.exe"},
      {3, L"cn", L"Corvane\\Veltro3.0\\", L"Veltro3.0\\", L"Software\\Harlenco2\\zozorede", L"Veltro3.0.exe",
       L"vtinst.exe"},
      // Language codes are compared exactly: "CN" is not the cn column.
      {9, L"CN", L"Veltro\\Veltro9\\", L"Veltro9\\", L"Software\\Morvek\\Veltro9", L"Veltro9.0.exe", L"Veltro.exe"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.edition << " " << testing::PrintToString(std::wstring(r.language)));
    select(r.edition, r.language);
    EXPECT_EQ(c->getInstallFolderName(), r.folder);
    EXPECT_EQ(c->getSubFolderName(), r.sub);
    EXPECT_EQ(c->getRegistryKey(), r.key);
    std::wstring url = c->getPackageUrl();
    // Only the file-name tail and the path segment are compared, so the host may differ between
    // columns.
    EXPECT_EQ(url.substr(url.size() - wcslen(r.package)), r.package);
    EXPECT_NE(url.find(L"/download/package/"), std::wstring::npos);
    // A separator is added even to a folder that already ends in one, so "D:\\dl\\" yields
    // "D:\\dl\\\\vtinst.exe" for a cn row.
    EXPECT_EQ(c->getInstallerPath(L"D:\\dl\\"), std::wstring(L"D:\\dl\\\\") + r.installer);
  }
}

TEST_F(ConfigTables, JumpUrlRules) {
  select(9, L"kr");
  const std::wstring cafe = c->getHomePage2();
  select(9, L"en");
  const std::wstring discord1 = c->getHomePage2();
  EXPECT_NE(cafe, discord1);
  EXPECT_EQ(discord1.rfind(L"https://", 0), 0u);

  // A jump value other than "00" replaces the table page exactly as given, and an empty one yields
  // an empty page. Writing "00" again brings back the language's own table page.
  c->setJumpUrl(L"https://forum.example.org/x");
  EXPECT_EQ(c->getHomePage2(), L"https://forum.example.org/x");
  c->setJumpUrl(L"");
  EXPECT_EQ(c->getHomePage2(), L"");
  c->setJumpUrl(L"00");
  EXPECT_EQ(c->getHomePage2(), discord1);
}

// Every code in the first list, including the unknown "xx", gives the same page as en.
TEST_F(ConfigTables, CommunityPagesPerLanguage) {
  // Languages without a page of their own share the first invitation.
  for (const wchar_t* code : {L"cn", L"id", L"fr", L"ar", L"fa", L"de", L"en", L"tr", L"xx"}) {
    select(9, code);
    const std::wstring page = c->getHomePage2();
    // Switching back to en before each comparison means the page is compared with en's page under
    // the same edition.
    select(9, L"en");
    EXPECT_EQ(page, c->getHomePage2()) << testing::PrintToString(std::wstring(code));
  }
  // Each of these has a page of its own, all different.
  std::vector<std::wstring> pages;
  // en appears in both lists. Together with the first loop, this proves that the codes in the
  // first list share en's page rather than some other one.
  for (const wchar_t* code : {L"en", L"tw", L"kr", L"vn", L"th", L"ru", L"pt", L"es", L"jp"}) {
    select(9, code);
    pages.push_back(c->getHomePage2());
  }
  for (size_t i = 0; i < pages.size(); ++i)
    for (size_t j = i + 1; j < pages.size(); ++j) EXPECT_NE(pages[i], pages[j]) << i << " " << j;
}

// The rows show that cn and tw share one home page, kr has its own page, and en, tr and unknown
// codes share an international page.
TEST_F(ConfigTables, HomePages) {
  select(9, L"cn");
  const std::wstring tw = c->getHomePage();
  select(9, L"tw");
  EXPECT_EQ(c->getHomePage(), tw);
  select(9, L"kr");
  EXPECT_EQ(c->getHomePage().rfind(L"https://kr", 0), 0u);
  EXPECT_EQ(c->getHomePage().back(), L'/');
  select(9, L"en");
  const std::wstring intl = c->getHomePage();
  select(9, L"tr");
  EXPECT_EQ(c->getHomePage(), intl);
  select(9, L"xx");
  EXPECT_EQ(c->getHomePage(), intl);
  EXPECT_NE(intl, tw);
  // The licence address is the home page with "other/protocol.html" appended. The home page's
  // trailing '/' is the only separator between them.
  EXPECT_EQ(c->getLicenceUrl(), intl + L"other/protocol.html");
}

// Codes with no bundle of their own (unknown, "in", empty) fall back to en's file. "in" has a
// locale in the language table but no bundle here.
TEST_F(ConfigTables, StringBundles) {
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"tr", L"language\\downloader_tr.xml"}, {L"xx", L"language\\downloader_en.xml"},
      {L"cn", L"language\\downloader_cn.xml"}, {L"de", L"language\\downloader_de.xml"},
      {L"in", L"language\\downloader_en.xml"}, {L"", L"language\\downloader_en.xml"},
  };
  for (const auto& r : rows) {
    select(9, r.first);
    EXPECT_EQ(c->getLanguageFile(), r.second);
  }
}

// Accepts exactly "G-" followed by ten upper-case letters or digits, twelve characters in all.
// Lower-case letters fail.
bool isMeasurementId(const std::wstring& s) {
  if (s.size() != 12 || s.compare(0, 2, L"G-") != 0) return false;
  for (size_t i = 2; i < s.size(); ++i)
    if (!((s[i] >= L'A' && s[i] <= L'Z') || (s[i] >= L'0' && s[i] <= L'9'))) return false;
  return true;
}

// Twenty-two characters, each alphanumeric as iswalnum judges it, '-' or '_'.
bool isApiSecret(const std::wstring& s) {
  if (s.size() != 22) return false;
  for (wchar_t ch : s)
    if (!(iswalnum(ch) || ch == L'-' || ch == L'_')) return false;
  return true;
}

// All fourteen listed languages must have a well-formed pair, and their ids must be pairwise
// distinct.
TEST_F(ConfigTables, AnalyticsPairs) {
  std::vector<std::wstring> ids;
  for (const wchar_t* code : {L"cn", L"kr", L"vn", L"th", L"ru", L"pt", L"jp", L"id", L"fr", L"es", L"de",
                              L"ar", L"fa", L"en"}) {
    select(9, code);
    EXPECT_TRUE(isMeasurementId(c->getMeasurementId())) << testing::PrintToString(c->getMeasurementId());
    EXPECT_TRUE(isApiSecret(c->getApiSecret())) << testing::PrintToString(c->getApiSecret());
    ids.push_back(c->getMeasurementId());
  }
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  select(9, L"tw");
  // cn is first in the list, so ids[0] is cn's id.
  EXPECT_EQ(c->getMeasurementId(), ids[0]);  // shared with cn
  select(9, L"tr");
  // en is last in the list, so ids.back() is en's id, which is also what the default row gives.
  EXPECT_EQ(c->getMeasurementId(), ids.back());  // default row
  select(9, L"xx");
  EXPECT_EQ(c->getApiSecret(), (select(9, L"en"), c->getApiSecret()));
}

TEST_F(ConfigTables, ServerUrls) {
  select(9, L"en");
  EXPECT_NE(c->getPlayerFilesUrl(), c->getPlayerFilesSpareUrl());
  for (const std::wstring& u : {c->getPlayerFilesUrl(), c->getPlayerFilesSpareUrl()}) {
    EXPECT_EQ(u.rfind(L"https://", 0), 0u);
    // The 24-character tail is "/player_files/" (14), "en/" (3) and "corvane" (7), so both hosts
    // carry the language in the same path.
    EXPECT_EQ(u.substr(u.size() - 24), L"/player_files/en/corvane");
  }
  const std::wstring channel = c->getChannelApiUrl();
  EXPECT_NE(channel.find(L"en"), std::wstring::npos);
  // The 25-character tail ends in "m=", which is left empty here.
  EXPECT_EQ(channel.substr(channel.size() - 25), L"/check/machine/channel?m=");
  select(9, L"kr");
  EXPECT_NE(c->getChannelApiUrl(), channel);

  const std::wstring openId = c->getOpenIdConfigUrl(L"35058");
  // The 37-character tail is "/player_files/openidconfig/" (27) plus "35058.data" (10).
  EXPECT_EQ(openId.substr(openId.size() - 37), L"/player_files/openidconfig/35058.data");
  select(9, L"cn");
  EXPECT_NE(c->getOpenIdConfigUrl(L"35058"), openId);  // domestic host
  EXPECT_EQ(c->getGa4CollectUrl(), L"https://ga4.veltro.example.com/mp/collect");
  // Only the prefix length, nine characters, is checked. Its content is not checked.
  EXPECT_EQ(c->getUploadSignPrefix().size(), 9u);
}

TEST_F(ConfigTables, EditionSwitchLogs) {
  // The callback is a lambda with no captures, so it can only reach a static vector.
  static std::vector<std::pair<std::string, std::wstring>> lines;
  lines.clear();
  common::setLogCallback([](const char* fn, int, const wchar_t* text) { lines.emplace_back(fn, text); });
  c->setPlayer64();
  c->setPlayer4();
  c->setPlayer3();
  // The callback is removed before the asserts so that later log lines do not land in the vector.
  common::setLogCallback(nullptr);
  // Three calls produce only two lines: setPlayer3 logs nothing through this callback.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "ConfigImp::setPlayer64");
  EXPECT_EQ(lines[0].second, L"player is 64");
  EXPECT_EQ(lines[1].first, "ConfigImp::setPlayer4");
  EXPECT_EQ(lines[1].second, L"player is 4");
  // Edition 3 has no flag of its own, so selecting it clears all three flags.
  EXPECT_FALSE(c->isPlayer4 || c->isPlayer64 || c->isPlayer9);
}

}  // namespace
