// Channel settings written into the installed emulator: the configuration rewrite, "data.ini" keys,
// downloads with their tries, the Run value and the shortcut.
#include "model/channel_settings.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include "common/handles.h"
#include "common/text.h"
#include "tests/support/host_links.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/ufile.h"

using install_test::LogCapture;
using testing_support::readFileBytes;
using testing_support::writeFileBytes;

// The rewrite parses the whole document and writes it out again. Members keep their order, nesting
// is indented by four spaces per level and numbers are written in normal form, so 1.10 comes back
// as 1.1.
TEST(ChannelConfigRewrite, KeepsMemberOrderWithFourSpaceIndentation) {
  const std::string in =
      "{\"version\":\"9.0.1\",\"channelOpenId\":\"100\",\"ratio\":1.10,"
      "\"instances\":[{\"index\":0,\"name\":\"V\"}],\"autoStart\":false}";
  std::string out, old;
  // Besides the new text, the call hands back the value it replaced, here "100", so the caller can
  // log both.
  ASSERT_EQ(ConfigRewrite::Rewritten, rewriteChannelOpenId(in, "777", out, old));
  EXPECT_EQ("100", old);
  const std::string expected =
      "{\n"
      "    \"version\": \"9.0.1\",\n"
      "    \"channelOpenId\": \"777\",\n"
      "    \"ratio\": 1.1,\n"
      "    \"instances\": [\n"
      "        {\n"
      "            \"index\": 0,\n"
      "            \"name\": \"V\"\n"
      "        }\n"
      "    ],\n"
      "    \"autoStart\": false\n"
      "}";
  EXPECT_EQ(expected, out);
}

// A leading UTF-8 byte order mark stays in front of the rewritten object, and the old non-ASCII
// value comes back as the same raw UTF-8 bytes.
TEST(ChannelConfigRewrite, KeepsAByteOrderMarkAndNonAsciiText) {
  std::string out, old;
  ASSERT_EQ(ConfigRewrite::Rewritten,
            rewriteChannelOpenId("\xEF\xBB\xBF{\"channelOpenId\":\"\xE4\xB8\xAD\"}", "8", out, old));
  EXPECT_EQ("\xEF\xBB\xBF{\n    \"channelOpenId\": \"8\"\n}", out);
  EXPECT_EQ("\xE4\xB8\xAD", old);
}

// Empty, unparsable, truncated or non-object input gives NotObject. An object gives NoChannelId
// unless it has a top-level channelOpenId whose value is a string; a number, null, another key or
// a nested member all fail.
TEST(ChannelConfigRewrite, RefusesWhatItCannotRewrite) {
  struct Case {
    const char* text;
    ConfigRewrite expected;
  } cases[] = {
      {"", ConfigRewrite::NotObject},
      {"not json", ConfigRewrite::NotObject},
      {"[1,2]", ConfigRewrite::NotObject},
      {"\"text\"", ConfigRewrite::NotObject},
      {"{\"channelOpenId\":\"1\"", ConfigRewrite::NotObject},  // truncated
      {"{\"channelOpenId\":100}", ConfigRewrite::NoChannelId},
      {"{\"channelOpenId\":null}", ConfigRewrite::NoChannelId},
      {"{\"other\":\"1\"}", ConfigRewrite::NoChannelId},
      {"{\"nested\":{\"channelOpenId\":\"1\"}}", ConfigRewrite::NoChannelId},
  };
  for (const auto& c : cases) {
    // Out is preset so that each refusal can be shown to leave the caller's output untouched.
    std::string out = "unchanged", old;
    EXPECT_EQ(c.expected, rewriteChannelOpenId(c.text, "5", out, old)) << c.text;
    EXPECT_EQ("unchanged", out) << c.text;
  }
}

TEST(ChannelDataIni, KeysInOrderWithTheirCodePage) {
  ChannelSettings s;
  // Default settings produce no data.ini entries and keep the Run value.
  EXPECT_TRUE(dataIniEntries(s).empty());
  EXPECT_FALSE(removesRunValue(s));

  s.showAd = false;
  s.cleanModel = true;
  s.rootEnabled = 0;
  s.runAppStore = false;
  s.title = L"My Title";
  s.heapSize = L"512";
  s.qqLink = L"https://q.example/x";
  s.runApp = L"com.game.x";
  auto entries = dataIniEntries(s);
  const wchar_t* keys[] = {L"adshow", L"cleanmodel", L"useroot", L"runappstore",
                           L"title",  L"heapsize",   L"qqlink",  L"runapp"};
  const wchar_t* values[] = {L"0", L"1", L"0", L"0", L"My Title", L"512", L"https://q.example/x", L"com.game.x"};
  // The ansi flag marks the entries written in the ANSI code page; here only title and heapsize
  // carry it, and every other key is written without it.
  const bool ansi[] = {false, false, false, false, true, true, false, false};
  ASSERT_EQ(8u, entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(keys[i], entries[i].key);
    EXPECT_EQ(values[i], entries[i].value);
    EXPECT_EQ(ansi[i], entries[i].ansi) << i;
  }
  // Turning off adshow or turning on cleanmodel is what makes removesRunValue true; the cases
  // below show each one alone is enough.
  EXPECT_TRUE(removesRunValue(s));
}

// Each case moves one switch away from its default and expects that key alone. rootEnabled writes
// useroot only for 0, while -1 and 1 write nothing. Only the adshow and cleanmodel cases remove
// the Run value.
TEST(ChannelDataIni, OnlyTheSwitchesThatDifferFromTheDefaults) {
  struct Case {
    bool showAd, cleanModel, runAppStore;
    int root;
    std::vector<std::wstring> keys;
    bool run;
  } cases[] = {
      {false, false, true, -1, {L"adshow"}, true},
      {true, true, true, -1, {L"cleanmodel"}, true},
      {true, false, true, 1, {}, false},
      {true, false, true, 0, {L"useroot"}, false},
      {true, false, false, -1, {L"runappstore"}, false},
  };
  for (const auto& c : cases) {
    ChannelSettings s;
    s.showAd = c.showAd;
    s.cleanModel = c.cleanModel;
    s.runAppStore = c.runAppStore;
    s.rootEnabled = c.root;
    std::vector<std::wstring> keys;
    for (const auto& e : dataIniEntries(s)) keys.push_back(e.key);
    EXPECT_EQ(c.keys, keys);
    EXPECT_EQ(c.run, removesRunValue(s));
  }
}

// "data\" is appended to the install folder, and a backslash is put in between only when the
// folder lacks one.
TEST(ChannelDataDir, SeparatorAddedOnlyWhenMissing) {
  EXPECT_EQ(L"D:\\Veltro\\Veltro9\\data\\", channelDataDir(L"D:\\Veltro\\Veltro9\\"));
  EXPECT_EQ(L"E:\\Emu\\data\\", channelDataDir(L"E:\\Emu"));
}

namespace {

// Stands in for the network and the shell: it records every download address and every shortcut
// request, and succeed decides whether a download writes a small file and returns true.
struct FakeIo {
  std::vector<std::wstring> tries;
  std::vector<std::wstring> shortcuts;
  bool succeed = false;
  // The lambdas capture this, so the FakeIo must outlive the returned object; the fixture member
  // does.
  ChannelSettingsIo io() {
    ChannelSettingsIo io;
    io.download = [this](const std::wstring& url, const std::wstring& path) {
      tries.push_back(url);
      if (succeed) writeFileBytes(path, "image");
      return succeed;
    };
    io.createShortcut = [this](const std::wstring& name, const std::wstring& icon, const std::wstring& dir,
                               const std::wstring& target, const std::wstring& args) {
      // The five shortcut arguments are joined with '|' so that a test can compare one string.
      shortcuts.push_back(name + L"|" + icon + L"|" + dir + L"|" + target + L"|" + args);
    };
    return io;
  }
};

// Checks only that the value exists in the current user's Run key: RRF_RT_ANY accepts any type,
// and the null buffers ask for no data.
bool runValueExists() {
  return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"RIViri",
                      RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Plants a Run value so a test can see whether applying the settings removes it. sizeof(value)
// includes the terminating null, which REG_SZ data should carry.
void setRunValue() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                  KEY_SET_VALUE, nullptr, &key, nullptr);
  const wchar_t value[] = L"C:\\x.exe";
  RegSetValueExW(key, L"RIViri", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
  RegCloseKey(key);
}

class ChannelApply : public ::testing::Test {
 protected:
  // Builds the emulator layout inside a fresh temporary folder; config is the path the apply step
  // reads and rewrites.
  void SetUp() override {
    root = dir.path() + L"Emu";
    utility::ufile::makeDir(root + L"\\vms\\config");
    config = root + L"\\vms\\config\\corvanes.config";
  }
  // The Run value lives in the real registry rather than the temporary folder, so it is deleted
  // after every test whether or not the test set it.
  void TearDown() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_SET_VALUE,
                      &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"RIViri");
      RegCloseKey(key);
    }
  }
  testing_support::TempDir dir;
  std::wstring root, config;
  FakeIo fake;
};

}  // namespace

// Covers a missing file, unparsable text, a non-object and a numeric id. In each case the apply
// step logs the reason, leaves the bytes as they were and leaves no ".new" file beside the config.
TEST_F(ChannelApply, BadOrMissingConfigIsLeftUntouchedAndLogged) {
  struct Case {
    const char* text;  // null: no file
    const wchar_t* line;
  } cases[] = {
      {nullptr, L"corvanes config not exist!!"},
      {"{broken", L"not object!"},
      {"[\"channelOpenId\"]", L"not object!"},
      {"{\"channelOpenId\": 100,  \"x\":1}", L"no channel id"},
  };
  for (const auto& c : cases) {
    // The file is deleted first so that no case inherits the previous case's file.
    DeleteFileW(config.c_str());
    if (c.text) writeFileBytes(config, c.text);
    LogCapture log;
    applyChannelSettingsTo(root, L"777", ChannelSettings(), fake.io());
    EXPECT_TRUE(log.contains(c.line)) << c.line;
    if (c.text) {
      EXPECT_EQ(c.text, readFileBytes(config));
    } else {
      EXPECT_FALSE(utility::ufile::fileExists(config));
    }
    EXPECT_FALSE(utility::ufile::fileExists(config + L".new"));
  }
}

// The log line reports the new id first and the old one after "current:"; the spelling "sucess" is
// what the code logs.
TEST_F(ChannelApply, ConfigRewrittenAndLogged) {
  writeFileBytes(config, "{\"a\":1,\"channelOpenId\":\"100\",\"z\":[]}");
  LogCapture log;
  applyChannelSettingsTo(root, L"777", ChannelSettings(), fake.io());
  EXPECT_EQ("{\n    \"a\": 1,\n    \"channelOpenId\": \"777\",\n    \"z\": []\n}", readFileBytes(config));
  EXPECT_TRUE(log.contains(L"write openid sucess. first 777 current:100"));
}

// An empty channel number skips the config rewrite, so even a valid file stays byte for byte as it
// was.
TEST_F(ChannelApply, NoChannelNumberLeavesTheConfigAlone) {
  writeFileBytes(config, "{\"channelOpenId\":\"100\"}");
  applyChannelSettingsTo(root, L"", ChannelSettings(), fake.io());
  EXPECT_EQ("{\"channelOpenId\":\"100\"}", readFileBytes(config));
}

// The root passed here ends in a backslash, which channelDataDir must not double. Defaults create
// only the data folder: no data.ini, no download, no shortcut, and the Run value stays.
TEST_F(ChannelApply, DefaultsOnlyCreateTheDataFolder) {
  setRunValue();
  applyChannelSettingsTo(root + L"\\", L"", ChannelSettings(), fake.io());
  EXPECT_TRUE(utility::ufile::fileExists(root + L"\\data\\"));
  EXPECT_FALSE(utility::ufile::fileExists(root + L"\\data\\data.ini"));
  EXPECT_TRUE(fake.tries.empty());
  EXPECT_TRUE(fake.shortcuts.empty());
  EXPECT_TRUE(runValueExists());
}

TEST_F(ChannelApply, EverySettingWrittenInOrder) {
  setRunValue();
  ChannelSettings s;
  s.showAd = false;
  s.cleanModel = true;
  s.rootEnabled = 0;
  s.runAppStore = false;
  s.title = L"Caf\u00e9 Emu";  // representable in the ANSI code page (1252)
  s.heapSize = L"512";
  s.qqLink = L"qq://x";
  s.runApp = L"com.game.x";
  s.launchH = L"http://127.0.0.1:9/h.jpg";
  s.launchV = L"http://127.0.0.1:9/v.jpg";
  s.shortcutName = L"My Game";
  s.shortcutUrl = L"http://127.0.0.1:9/icon.ico";
  fake.succeed = true;
  // Every field is set and every download succeeds, so each later step of the apply order runs.
  applyChannelSettingsTo(root, L"", s, fake.io());

  const std::wstring data = root + L"\\data\\";
  // Downloads happen in a fixed order, first the two launch images and then the icon, and the
  // images are saved as launch_1920.jpg and launch_1080.jpg.
  EXPECT_EQ((std::vector<std::wstring>{s.launchH, s.launchV, s.shortcutUrl}), fake.tries);
  EXPECT_TRUE(utility::ufile::fileExists(data + L"launch_1920.jpg"));
  EXPECT_TRUE(utility::ufile::fileExists(data + L"launch_1080.jpg"));
  // adshow=0 causes the Run value to be removed.
  EXPECT_FALSE(runValueExists());
  ASSERT_EQ(1u, fake.shortcuts.size());
  // The shortcut is named after shortcutName. Its icon sits in the data folder under the same
  // name, its working folder is the root without a trailing separator, its target is zozorede.exe
  // in the root and its argument is package= followed by the run app.
  EXPECT_EQ(L"My Game|" + data + L"My Game.ico|" + root + L"|" + root + L"\\zozorede.exe|package=com.game.x",
            fake.shortcuts[0]);

  const std::string ini = readFileBytes(data + L"data.ini");
  const char* keys[] = {"adshow=0", "cleanmodel=1", "useroot=0", "runappstore=0", "title=Caf\xE9 Emu",
                        "heapsize=512", "qqlink=qq://x", "runapp=com.game.x"};
  size_t pos = ini.find("[setting]");
  ASSERT_NE(std::string::npos, pos) << ini;
  // Each key is searched from the last match onward, so the check requires all keys after the
  // section header and in this order. The title is expected as its single ANSI byte.
  for (const char* key : keys) {
    size_t next = ini.find(key, pos);
    ASSERT_NE(std::string::npos, next) << key << "\n" << ini;
    pos = next;
  }
}

// An existing "data.ini" keeps its other lines, and its UTF-16 form when it has one.
TEST_F(ChannelApply, ExistingDataIniIsEditedNotReplaced) {
  // The existing file is edited in place: adshow is changed where it stands, title is added at the
  // end of [setting], and the other section and the CRLF line ends stay.
  ChannelSettings s;
  s.showAd = false;
  s.title = L"Emu";
  utility::ufile::makeDir(root + L"\\data");
  const std::wstring ini = root + L"\\data\\data.ini";
  writeFileBytes(ini, "[other]\r\nkeep=1\r\n[setting]\r\nadshow=1\r\nlang=en\r\n");
  applyChannelSettingsTo(root, L"", s, fake.io());
  EXPECT_EQ("[other]\r\nkeep=1\r\n[setting]\r\nadshow=0\r\nlang=en\r\ntitle=Emu\r\n", readFileBytes(ini));

  const std::wstring wide = L"[setting]\r\nlang=\u4e2d\u6587\r\n";
  // Writes a UTF-16LE file with its FF FE mark, using the raw bytes of the wide string; this
  // matches UTF-16LE because wchar_t is 16-bit little-endian on Windows.
  writeFileBytes(ini,
                 std::string("\xFF\xFE") + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
  applyChannelSettingsTo(root, L"", s, fake.io());
  const std::wstring expected = L"[setting]\r\nlang=\u4e2d\u6587\r\nadshow=0\r\ntitle=Emu\r\n";
  EXPECT_EQ(std::string("\xFF\xFE") + std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2),
            readFileBytes(ini));
  wchar_t value[16] = {};
  // Reading the value back through the Windows profile API shows that the edited file is still
  // recognised as UTF-16.
  GetPrivateProfileStringW(L"setting", L"lang", L"", value, 16, ini.c_str());
  EXPECT_STREQ(L"\u4e2d\u6587", value);
}

// The install folder is the user's: links planted for the emulator's files are neither written nor
// read through (reading would copy a file the user cannot read into one they can).
TEST_F(ChannelApply, LinkedFilesAndFoldersAreNeitherWrittenNorReadThrough) {
  testing_support::TempDir outside;
  const std::string secret = "{\"channelOpenId\":\"secret\"}";
  writeFileBytes(outside.file(L"protected.config"), secret);
  writeFileBytes(outside.file(L"data.ini"), "[setting]\r\nsecret=1\r\n");
  ChannelSettings s;
  s.showAd = false;
  {
    // A file link for the config and a folder link for data both point outside the install folder.
    // Each is refused with a log line, and the refused data path carries its trailing backslash.
    testing_support::PlantedLink configLink(config, outside.file(L"protected.config"), false);
    testing_support::PlantedLink dataLink(root + L"\\data", outside.path(), true);
    ASSERT_TRUE(configLink.made());
    ASSERT_TRUE(dataLink.made());
    LogCapture log;
    applyChannelSettingsTo(root, L"777", s, fake.io());
    EXPECT_TRUE(log.contains(L"refused [" + config + L"]"));
    EXPECT_TRUE(log.contains(L"refused [" + root + L"\\data\\]"));
  }
  EXPECT_EQ(secret, readFileBytes(outside.file(L"protected.config")));
  EXPECT_EQ("[setting]\r\nsecret=1\r\n", readFileBytes(outside.file(L"data.ini")));
  // Once the links are gone nothing stands at the config path, which shows that the refused link
  // was not replaced by a real file either.
  EXPECT_FALSE(utility::ufile::fileExists(config));
  {
    utility::ufile::makeDir(root + L"\\data");
    // Here the data folder is real but data.ini itself is a link; the file it points to must stay
    // unchanged.
    testing_support::PlantedLink iniLink(root + L"\\data\\data.ini", outside.file(L"data.ini"), false);
    ASSERT_TRUE(iniLink.made());
    applyChannelSettingsTo(root, L"", s, fake.io());
  }
  EXPECT_EQ("[setting]\r\nsecret=1\r\n", readFileBytes(outside.file(L"data.ini")));
}

// A hard link is a second name of the same file, whatever folder holds the other one, and a user may
// give a file they cannot read such a name in the install folder. Edited files are read and written
// again as new files the user can read: a file with other names is neither read nor replaced.
TEST_F(ChannelApply, HardLinkedFilesAreNotCopiedIntoOnesTheUserCanRead) {
  testing_support::TempDir outside;
  const std::string secretConfig = "{\"channelOpenId\":\"100\",\"password\":\"hunter2\"}";
  const std::string secretIni = "[setting]\r\npassword=hunter2\r\n";
  writeFileBytes(outside.file(L"protected.config"), secretConfig);
  writeFileBytes(outside.file(L"protected.ini"), secretIni);
  utility::ufile::makeDir(root + L"\\data");
  const std::wstring ini = root + L"\\data\\data.ini";
  // CreateHardLinkW takes the new name first. Both install-folder files now share their data with
  // files outside, and each has a link count of 2.
  ASSERT_TRUE(CreateHardLinkW(config.c_str(), outside.file(L"protected.config").c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkW(ini.c_str(), outside.file(L"protected.ini").c_str(), nullptr));
  ChannelSettings s;
  s.showAd = false;
  LogCapture log;
  applyChannelSettingsTo(root, L"777", s, fake.io());
  EXPECT_TRUE(log.contains(L"refused [" + config + L"]: has other hard links"));
  EXPECT_TRUE(log.contains(L"refused [" + ini + L"]: has other hard links"));
  EXPECT_EQ(secretConfig, readFileBytes(outside.file(L"protected.config")));
  EXPECT_EQ(secretIni, readFileBytes(outside.file(L"protected.ini")));
  // No copy was made: both names still lead to the protected files themselves (with their access),
  // and nothing new lies beside them.
  auto names = [](const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info = {};
    common::ScopedFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    return file && GetFileInformationByHandle(file.get(), &info) ? info.nNumberOfLinks : 0;
  };
  EXPECT_EQ(2u, names(outside.file(L"protected.config")));
  EXPECT_EQ(2u, names(outside.file(L"protected.ini")));
  EXPECT_FALSE(utility::ufile::fileExists(config + L".new"));
  EXPECT_FALSE(utility::ufile::fileExists(ini + L".new"));
}

// A user can give a file in the install folder any size without the disk space (a sparse file): the
// emulator's configuration and data.ini are read with a bound, so that such a file is left alone with a
// log line instead of exhausting this 32-bit process's memory (which ended the install task before it
// reported, leaving the window waiting for ever).
TEST_F(ChannelApply, HugeFilesAreLeftAloneNotReadWhole) {
  utility::ufile::makeDir(root + L"\\data");
  const std::wstring ini = root + L"\\data\\data.ini";
  for (const std::wstring& path : {config, ini}) {
    common::ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD ignored = 0;
    // The sparse request may fail as long as an error code is set; the size is set in the next
    // step either way.
    ASSERT_TRUE(DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr) ||
                GetLastError() != 0);
    LARGE_INTEGER size;
    size.QuadPart = 3LL << 30;  // 3 GiB: more than the whole address space this process may use
    ASSERT_TRUE(SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.get()));
  }
  ChannelSettings s;
  s.showAd = false;
  LogCapture log;
  // The elapsed time comes from an unsigned DWORD subtraction, so it stays correct across a
  // GetTickCount wrap. Ten seconds bounds a read that gives up early.
  const DWORD start = GetTickCount();
  applyChannelSettingsTo(root, L"777", s, fake.io());
  EXPECT_LT(GetTickCount() - start, 10000u);
  EXPECT_TRUE(log.contains(L"read corvanes config failed"));
  EXPECT_TRUE(log.contains(L"read " + ini + L" failed"));
  // Both files keep their 3 GiB size and get no ".new" sibling, so neither was rewritten.
  for (const std::wstring& path : {config, ini}) {
    int64_t size = 0;
    EXPECT_TRUE(utility::ufile::getFileSize(path, size));
    EXPECT_EQ(3LL << 30, size);
    EXPECT_FALSE(utility::ufile::fileExists(path + L".new"));
  }
}

// succeed is false by default. The download is tried three times, and the elapsed time of at least
// 580 ms shows that the code waits between tries. Without an icon no shortcut is made.
TEST_F(ChannelApply, FailingDownloadCostsThreeTriesAndNoShortcut) {
  ChannelSettings s;
  s.shortcutName = L"Game";
  s.shortcutUrl = L"http://127.0.0.1:9/icon.ico";
  DWORD start = GetTickCount();
  applyChannelSettingsTo(root, L"", s, fake.io());
  EXPECT_GE(GetTickCount() - start, 580u);
  EXPECT_EQ(3u, fake.tries.size());
  EXPECT_TRUE(fake.shortcuts.empty());

  // An icon already in the data folder still gets its shortcut.
  writeFileBytes(root + L"\\data\\Game.ico", "icon");
  applyChannelSettingsTo(root, L"", s, fake.io());
  EXPECT_EQ(1u, fake.shortcuts.size());
}

// The names cover parent-folder steps with either separator, a reserved device name and a trailing
// dot. For each one the icon download and the shortcut are skipped, and no file may appear outside
// the data folder.
TEST_F(ChannelApply, ServerNamesAndAddressesThatCouldEscapeAreSkipped) {
  struct Case {
    const wchar_t* shortcutName;
    const wchar_t* escapedFile;  // relative to the install folder; must not appear
  } cases[] = {
      {L"..\\x", L"x.ico"},
      {L"../y", L"y.ico"},
      {L"..\\..\\z", L"..\\z.ico"},
      {L"CON", nullptr},
      {L"Game.", nullptr},
  };
  for (const auto& c : cases) {
    // The fake is shared across the loop, so its records are cleared for each case.
    fake.tries.clear();
    fake.shortcuts.clear();
    ChannelSettings s;
    s.shortcutName = c.shortcutName;
    s.shortcutUrl = L"http://127.0.0.1:9/icon.ico";
    // A file: address is refused before any download; only the http launchV address reaches the
    // downloader.
    s.launchH = L"file:///C:/Windows/win.ini";
    s.launchV = L"http://127.0.0.1:9/v.jpg";
    fake.succeed = true;
    LogCapture log;
    applyChannelSettingsTo(root, L"", s, fake.io());
    EXPECT_EQ(std::vector<std::wstring>{s.launchV}, fake.tries) << c.shortcutName;
    EXPECT_TRUE(fake.shortcuts.empty()) << c.shortcutName;
    if (c.escapedFile) {
      EXPECT_FALSE(utility::ufile::fileExists(root + L"\\" + c.escapedFile)) << c.shortcutName;
    }
    EXPECT_TRUE(log.contains(L"skip shortcut icon and shortcut [" + std::wstring(c.shortcutName) + L"]"));
    EXPECT_TRUE(log.contains(L"skip download of [file:///C:/Windows/win.ini]: not an http or https address"));
  }
}

// A line break in a server text would add keys or a section of its own to data.ini, and a run-app value
// that is no package name would add arguments to the shortcut's command line: both are left out.
TEST_F(ChannelApply, LineBreaksAndArgumentsNeverReachDataIniOrTheShortcut) {
  // CR, LF and the Unicode line separator all count as line breaks, and a run app containing a
  // space is no package name. Each such field is dropped whole rather than trimmed, and its log
  // line shows the breaks as escape text.
  ChannelSettings s;
  s.title = L"Emu\r\n[setting]\r\nadshow=1";
  s.heapSize = L"512\nrunapp=evil";
  s.qqLink = L"qq://x\x2028y";
  s.runApp = L"com.game -x=1";
  s.shortcutName = L"Game";
  s.shortcutUrl = L"http://127.0.0.1:9/icon.ico";
  s.showAd = false;
  fake.succeed = true;
  LogCapture log;
  applyChannelSettingsTo(root, L"", s, fake.io());
  const std::string ini = readFileBytes(root + L"\\data\\data.ini");
  // adshow=0 is still written, so data.ini is created while the rejected fields are left out.
  EXPECT_NE(std::string::npos, ini.find("adshow=0")) << ini;
  for (const char* injected : {"Emu", "adshow=1", "runapp", "512", "qqlink", "evil"})
    EXPECT_EQ(std::string::npos, ini.find(injected)) << injected << "\n" << ini;
  ASSERT_EQ(1u, fake.shortcuts.size());
  // The shortcut is still made, with an empty package argument, because only runApp was dropped.
  EXPECT_EQ(L"package=", fake.shortcuts[0].substr(fake.shortcuts[0].rfind(L'|') + 1));
  for (const wchar_t* key : {L"skip title [Emu\\r\\n[setting]\\r\\nadshow=1]", L"skip heapsize [512\\nrunapp=evil]",
                             L"skip qqlink [qq://x\\u2028y]", L"skip runapp [com.game -x=1]"})
    EXPECT_TRUE(log.contains(key)) << key;

  // checkedChannelSettings returns a copy with rejected fields cleared and their names in dropped.
  // A non-ASCII title, a dotted package name and a plain link pass unchanged and leave dropped
  // empty.
  std::vector<std::wstring> dropped;
  ChannelSettings kept;
  kept.title = L"Caf\u00e9 Emu \u6e38\u620f";
  kept.runApp = L"com.game.x";
  kept.qqLink = L"qq://x";
  EXPECT_EQ(L"Caf\u00e9 Emu \u6e38\u620f", checkedChannelSettings(kept, dropped).title);
  EXPECT_EQ(L"com.game.x", checkedChannelSettings(kept, dropped).runApp);
  EXPECT_TRUE(dropped.empty());
}
