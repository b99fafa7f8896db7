// String bundles: accepted documents fill the map; malformed ones fail with the documented log lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/log.h"
#include "resources/string_bundle.h"
#include "resources/skin_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

using resources::loadLanguageBundle;
using Strings = std::map<std::wstring, std::wstring>;

using testing_support::LogCapture;

// Fills an existing map: ids found are overwritten, ids absent from the bundle stay, entries
// without id or with empty text and other elements are skipped, and entities are decoded.
TEST(StringBundle, FillsStringsAndSkipsIncompleteEntries) {
  LogCapture log;
  std::wstring bundle =
      L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StringBundle ver=\"100\">\n"
      L"<String id=\"sure\">Sure</String>\n"
      L"<String>no id</String>\n"
      L"<String id=\"empty\"></String>\n"
      L"<Other id=\"x\">other element</Other>\n"
      L"<!-- comment -->\n"
      L"<String id=\"protocol_accept_btn\">&lt;u&gt;Licence&lt;/u&gt; \x7B2C</String>\n"
      L"</StringBundle>\n";
  // Filled beforehand so that both overwriting and keeping can be checked.
  Strings strings{{L"sure", L"old"}, {L"kept", L"value"}};
  EXPECT_TRUE(loadLanguageBundle(bundle, strings));
  EXPECT_EQ(L"Sure", strings[L"sure"]);
  EXPECT_EQ(L"<u>Licence</u> \x7B2C", strings[L"protocol_accept_btn"]);
  EXPECT_EQ(L"value", strings[L"kept"]);
  EXPECT_EQ(0u, strings.count(L"empty"));
  EXPECT_EQ(0u, strings.count(L"x"));
  ASSERT_FALSE(log.lines().empty());
  // The first log line gives the input length in wide characters, which is bundle.size().
  EXPECT_EQ(L"load language length " + std::to_wstring(bundle.size()), log.lines()[0]);
}

TEST(StringBundle, FailsOnMalformedDocuments) {
  // Each text is malformed XML or lacks one closed root element; every one must fail.
  const wchar_t* cases[] = {
      L"",
      L"<?xml version=\"1.0\"?>",
      L"<!-- only a comment -->",
      L"<StringBundle/><Second/>",
      L"</String>",
      L"<StringBundle><String id=\"a\">x</Strin></StringBundle>",
      L"<StringBundle><String id=\"a\">x</String>",
      L"<StringBundle><String id=\"a>x</String></StringBundle>",
      L"<StringBundle><!-- open comment </StringBundle>",
      L"<StringBundle><![CDATA[ open </StringBundle>",
      L"<StringBundle><?pi open </StringBundle>",
      L"<!DOCTYPE x [ <StringBundle/>",
      L"<StringBundle><1bad/></StringBundle>",
  };
  for (const wchar_t* text : cases) {
    LogCapture log;
    // A failing document must add nothing to the map, even one that holds a complete String before
    // the fault.
    Strings strings{{L"kept", L"value"}};
    EXPECT_FALSE(loadLanguageBundle(text, strings)) << text;
    EXPECT_EQ(1u, strings.size()) << text;
    // Each failure logs two lines: the length line, then the error line, whose length is wcslen of
    // the text.
    ASSERT_EQ(2u, log.lines().size()) << text;
    EXPECT_EQ(0u, log.lines()[1].find(L"language load from string error. length:" + std::to_wstring(wcslen(text)) +
                                  L", error:")) << text;
  }
}

TEST(StringBundle, UnusableBundleInTheSkinFolderGivesTheEmbeddedOne) {
  // The sound copy, stored below as the archive's skin file; each case then writes a broken copy
  // into the skin folder.
  const std::string good =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StringBundle ver=\"100\"><String id=\"sure\">Sure</String>"
      "</StringBundle>\n";
  std::string manyStrings = "<StringBundle>";
  // 2001 strings, one more than the limit of 2000 named in the expected message.
  for (int i = 0; i < 2001; ++i) manyStrings += "<String id=\"s\">x</String>";
  manyStrings += "</StringBundle>";
  const struct { const char* what; std::string bytes; const wchar_t* problem; } cases[] = {
      {"truncated", good.substr(0, good.size() / 2), L"XML error"},
      {"two roots", "<StringBundle/><StringBundle/>", L"not one root element"},
      {"not UTF-8", "<StringBundle><String id=\"sure\">\xC3(</String></StringBundle>", L"not UTF-8 text"},
      {"long string", "<StringBundle><String id=\"big\">" + std::string(5000, 'x') + "</String></StringBundle>",
       L"string big longer than 4096"},
      {"too many strings", manyStrings, L"more than 2000 strings"},
      {"too large", "<StringBundle>" + std::string(600 * 1024, ' ') + "</StringBundle>", L"size 614"},
  };
  testing_support::TempDir dir;
  // The override lives under dir\language; the archive copy is stored with "/" and looked up below
  // with backslashes.
  CreateDirectoryW(dir.file(L"language").c_str(), nullptr);
  resources::clearSkinFiles();
  resources::storeSkinFile(L"language/downloader_en.xml", good);
  resources::setResourceFolder(dir.path());
  for (const auto& c : cases) {
    ASSERT_TRUE(testing_support::writeFileBytes(dir.file(L"language\\downloader_en.xml"), c.bytes)) << c.what;
    LogCapture log;
    std::string bytes;
    // Reading still succeeds on each bad override: it returns the embedded bytes and logs exactly
    // one line naming the file and the problem.
    ASSERT_TRUE(resources::readLanguageBundle(L"language\\downloader_en.xml", bytes)) << c.what;
    EXPECT_EQ(good, bytes) << c.what;
    ASSERT_EQ(1u, log.lines().size()) << c.what;
    EXPECT_NE(std::wstring::npos, log.lines()[0].find(L"skin file language\\downloader_en.xml ignored")) << log.lines()[0];
    EXPECT_NE(std::wstring::npos, log.lines()[0].find(c.problem)) << log.lines()[0];
  }
  // A sound override is used as it stands.
  const std::string local = "<StringBundle><String id=\"sure\">Local</String></StringBundle>";
  ASSERT_TRUE(testing_support::writeFileBytes(dir.file(L"language\\downloader_en.xml"), local));
  std::string bytes;
  ASSERT_TRUE(resources::readLanguageBundle(L"language\\downloader_en.xml", bytes));
  EXPECT_EQ(local, bytes);
  // Resets the folder and the stored files so later tests start without them.
  resources::setResourceFolder(L"");
  resources::clearSkinFiles();
}
