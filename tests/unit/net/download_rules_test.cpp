// Decisions of the package download engine and the reading of the player-files document.
#include <gtest/gtest.h>

#include "model/download_player_md5.h"
#include "model/download_player_rules.h"
#include "model/player_url_parse.h"

using namespace downloadrules;

// The same kMinPackageSize line has three uses. A package that exists is kept at or above it. A
// package is usable only strictly above it. A partial file is resumed from that size upward and
// otherwise restarted from 0.
TEST(DownloadRules, SizesAroundTheTenMebibyteLine) {
  EXPECT_FALSE(keepExistingPackage(false, 50000000));
  EXPECT_FALSE(keepExistingPackage(true, kMinPackageSize - 1));
  EXPECT_TRUE(keepExistingPackage(true, kMinPackageSize));
  EXPECT_FALSE(isUsablePackage(kMinPackageSize));
  EXPECT_TRUE(isUsablePackage(kMinPackageSize + 1));
  EXPECT_EQ(0, bytesWorthResuming(kMinPackageSize - 1));
  EXPECT_EQ(kMinPackageSize, bytesWorthResuming(kMinPackageSize));
  EXPECT_EQ(20000000, bytesWorthResuming(20000000));
  EXPECT_EQ(0, bytesWorthResuming(0));
}

TEST(DownloadRules, ProgressFiguresAndEventTexts) {
  // Without a length (-1), the assumed total follows what was received. 10 received gives
  // 300000000, and 300000000 received gives 300001024, so the assumed total stays above the
  // received count. A known length of 500 is used as given.
  EXPECT_EQ(300000000, progressTotal(10, -1));
  EXPECT_EQ(300001024, progressTotal(300000000, -1));
  EXPECT_EQ(500, progressTotal(10, 500));
  // Percent truncates toward zero, so 1 of 3 gives 33. It is a plain ratio: 11534336 of 10485760
  // is 1.1, which gives 110.
  EXPECT_EQ(33, progressPercent(1, 3));
  EXPECT_EQ(110, progressPercent(11534336, 10485760));  // the plain ratio: a wrong total shows
  // Without a length the total is assumed so that the figure stays below 100 however much arrives.
  for (int64_t received : {int64_t{0}, int64_t{1}, int64_t{299999999}, int64_t{300000000}, int64_t{5} << 30})
    EXPECT_LE(progressPercent(received, progressTotal(received, -1)), 99) << received;
  // A zero total yields 0 rather than a division.
  EXPECT_EQ(0, progressPercent(5, 0));
  EXPECT_EQ(L"aws", routeName(false));
  EXPECT_EQ(L"res_curl", routeDetail(true, false));
  EXPECT_EQ(L"aws_ie", routeDetail(false, true));
  // failureReason joins its two numbers with an underscore, keeping a negative sign: -1 and 404
  // give "-1_404".
  EXPECT_EQ(L"-1_404", failureReason(-1, 404));
  EXPECT_EQ(L"9999_0", failureReason(9999, 0));
}

TEST(DownloadRules, Md5Text) {
  // Accepts exactly 32 hex digits in either case, with surrounding spaces and a newline trimmed.
  // 31 digits, or a non-hex character, refuses.
  EXPECT_TRUE(packagecheck::isMd5Text(" 0678042110AFA53B12C87EF1E06D2654\n"));
  EXPECT_FALSE(packagecheck::isMd5Text("0678042110afa53b12c87ef1e06d265"));
  EXPECT_FALSE(packagecheck::isMd5Text("z678042110afa53b12c87ef1e06d2654"));
  // md5Equals ignores letter case, and a text compared with an empty one does not match.
  EXPECT_TRUE(packagecheck::md5Equals("0678042110AFA53B12C87EF1E06D2654", "06731266e3128f83407279e6b544a37b"));
  EXPECT_FALSE(packagecheck::md5Equals("06731266e3128f83407279e6b544a37b", ""));
}

namespace {

// The fields expected after applyPlayerFiles on a fresh ServerData. url and spare are the
// edition's own block's addresses, and url4 is player4Url taken from daz4. md5 is playerMd5, and
// editionMd5 is the edition's own digest. isObject and jump describe the returned ParseResult.
struct DocCase {
  const char* what;
  const char* body;
  playerfiles::Edition edition;
  const wchar_t* language;
  bool isObject;
  const wchar_t* url;
  const wchar_t* spare;
  const wchar_t* url4;
  const char* md5;
  const char* editionMd5;
  const wchar_t* jump;  // nullptr: no jump URL
};

TEST(PlayerFilesDocument, Table) {
  using E = playerfiles::Edition;
  const DocCase cases[] = {
      {"empty object", "{}", E::k9, L"en", true, L"", L"", L"", "", "", nullptr},
      {"not json", "<html>", E::k9, L"en", false, L"", L"", L"", "", "", nullptr},
      {"array root", "[1]", E::k9, L"en", false, L"", L"", L"", "", "", nullptr},
      {"edition 3 without its block keeps url empty but fills daz4",
       R"({"daz4":{"url":"http://a/4","md5":"m4"},"daz64":{"url":"http://a/64"}})", E::k3, L"en", true, L"", L"",
       L"http://a/4", "m4", "", nullptr},
      {"edition 4 copies the daz4 values", R"({"daz4":{"url":"http://a/4","url_spare":"http://b/4","md5":"m4"}})",
       E::k4, L"en", true, L"http://a/4", L"http://b/4", L"http://a/4", "m4", "m4", nullptr},
      {"own block without md5 keeps that of daz4",
       R"({"daz4":{"md5":"m4"},"daz9":{"url":"http://a/9","url_spare":"http://b/9"}})", E::k9, L"en", true,
       L"http://a/9", L"http://b/9", L"", "m4", "", nullptr},
      {"non-string members are ignored", R"({"daz64":{"url":5,"url_spare":"http://b/64","md5":"m64"}})", E::k64,
       L"en", true, L"", L"http://b/64", L"", "m64", "m64", nullptr},
      {"block that is not an object", R"({"daz9":"http://a/9"})", E::k9, L"en", true, L"", L"", L"", "", "",
       nullptr},
      {"homeurl of the language", R"({"homeurl":{"kr":"http://k","en":"http://e"}})", E::k9, L"kr", true, L"",
       L"", L"", "", "", L"http://k"},
      {"homeurl falls back to en", R"({"homeurl":{"en":"http://e"}})", E::k9, L"de", true, L"", L"", L"", "", "",
       L"http://e"},
      {"package addresses that are not http or https are ignored",
       R"({"daz4":{"url":"\\\\evil\\share\\p.exe"},"daz9":{"url":"file:///C:/p.exe","url_spare":"https://b/9"}})",
       E::k9, L"en", true, L"", L"https://b/9", L"", "", "", nullptr},
      {"homeurl without language or en", R"({"homeurl":{"fr":"http://f","en":3}})", E::k9, L"de", true, L"", L"",
       L"", "", "", nullptr},
  };
  // Each row starts from an empty ServerData, so an expected empty string means the parse left
  // that field untouched.
  for (const DocCase& c : cases) {
    playerfiles::ServerData data;
    playerfiles::ParseResult r = playerfiles::applyPlayerFiles(c.body, c.edition, c.language, data);
    EXPECT_EQ(c.isObject, r.isObject) << c.what;
    EXPECT_EQ(std::wstring(c.url), data.playerUrl) << c.what;
    EXPECT_EQ(std::wstring(c.spare), data.playerSpareUrl) << c.what;
    EXPECT_EQ(std::wstring(c.url4), data.player4Url) << c.what;
    EXPECT_EQ(std::string(c.md5), data.playerMd5) << c.what;
    EXPECT_EQ(std::string(c.editionMd5), data.editionMd5) << c.what;
    EXPECT_EQ(c.jump != nullptr, r.hasJumpUrl) << c.what;
    if (c.jump) {
      EXPECT_EQ(std::wstring(c.jump), r.jumpUrl) << c.what;
    }
  }
}

// A truncated document is reported as no object, and the values already in data survive unchanged.
TEST(PlayerFilesDocument, UnusableDocumentChangesNothing) {
  playerfiles::ServerData data;
  data.playerUrl = L"keep";
  data.playerMd5 = "keep";
  EXPECT_FALSE(playerfiles::applyPlayerFiles("{\"daz9\":", playerfiles::Edition::k9, L"en", data).isObject);
  EXPECT_EQ(L"keep", data.playerUrl);
  EXPECT_EQ("keep", data.playerMd5);
}

}  // namespace
