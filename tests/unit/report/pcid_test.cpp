// The PC identifier: adapter hash table, data-file text, and the order of sources in calcPCID.
#include <gtest/gtest.h>

#include "recording_transport.h"
#include "report/google_analytics.h"
#include "report/pcid.h"
#include "report/pcid_sources.h"
#include "tests/support/host_links.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_links.h"
#include "tests/support/test_support.h"

namespace {

report::AdapterAddress mac(unsigned char a, unsigned char b, unsigned char c, unsigned char d, unsigned char e,
                           unsigned char f, unsigned char g = 0, unsigned char h = 0) {
  return report::AdapterAddress{{a, b, c, d, e, f, g, h}};
}

TEST(PcidFromAdapters, Table) {
  const report::AdapterAddress x = mac(0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
  const report::AdapterAddress y = mac(0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF);
  const report::AdapterAddress zero = mac(0, 0, 0, 0, 0, 0);
  std::vector<report::AdapterAddress> sixteen;
  for (unsigned char i = 1; i <= 16; ++i) sixteen.push_back(mac(0, 0, 0, 0, 0, i));
  const std::vector<report::AdapterAddress> ten(sixteen.begin(), sixteen.begin() + 10);
  struct Case {
    const char* name;
    std::vector<report::AdapterAddress> adapters;
    std::string expected;
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"only zero addresses", {zero, zero}, ""},
      {"one adapter: bare digits", {mac(0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F)}, "348c7d6f98bec35ceaf394504b7f173f"},
      {"two adapters X<Y", {x, y}, "2-95a09ebb99f6586c7785ea29f4e791e4"},
      {"two adapters listed Y first", {y, x}, "2-95a09ebb99f6586c7785ea29f4e791e4"},
      {"zero address skipped", {y, zero, x}, "2-95a09ebb99f6586c7785ea29f4e791e4"},
      // Only the first six bytes form the text; bytes 7 and 8 only count for the zero test.
      {"bytes 7-8 ignored in text", {mac(0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 1, 2)},
       "348c7d6f98bec35ceaf394504b7f173f"},
      {"only byte 7 set: usable, text of zeros", {mac(0, 0, 0, 0, 0, 0, 1)}, "35b9ab5a36f3234dd26db357fd4a0dc1"},
      {"sixteen adapters: hex count", sixteen, "10-787194dc6587388494d0e1c2253c2a73"},
      {"ten adapters: lower-case hex count", ten, "a-696bf06afc83706e0e1df02ae64507ae"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, report::pcidFromAdapters(c.adapters)) << c.name;
  }
  // Duplicates are kept: two equal addresses count as two.
  EXPECT_EQ(0u, report::pcidFromAdapters({x, x}).find("2-"));
}

std::string utf16Bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

TEST(PcidFromDataFile, Table) {
  const std::wstring sixteen = L"0123456789ABCdef";  // 32 bytes
  EXPECT_EQ("", report::pcidFromDataFile(utf16Bytes(L"0123456789ABCde")));  // exactly 30 bytes
  EXPECT_EQ("0123456789ABCdef", report::pcidFromDataFile(utf16Bytes(sixteen)));
  // A terminating NUL and whatever follows it are not part of the identifier.
  EXPECT_EQ("0123456789ABCdef", report::pcidFromDataFile(utf16Bytes(sixteen + L'\0' + L"XY")));
  // An odd trailing byte is ignored.
  EXPECT_EQ("0123456789ABCdef", report::pcidFromDataFile(utf16Bytes(sixteen) + "Z"));
  // What the emulator writes: the adapter hash (with its count) or a GUID in this system's form.
  EXPECT_EQ("3-0123456789abcdef0123456789abcdef", report::pcidFromDataFile(utf16Bytes(L"3-0123456789abcdef0123456789abcdef")));
  EXPECT_EQ("01234567_89AB_cdef_0123_456789ABCDEF",
            report::pcidFromDataFile(utf16Bytes(L"01234567_89AB_cdef_0123_456789ABCDEF")));
  // Anything else is no identifier: it would reach the log, the user's registry and a request's address.
  for (const wchar_t* planted : {L"cmd.exe /c calc.exe & rem 0123456789", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                 L"0123456789abcdef\r\n0123456789", L"0123456789abcdef?m=1&x=0123456789",
                                 L"C:\\Windows\\0123456789abcdef"})
    EXPECT_EQ("", report::pcidFromDataFile(utf16Bytes(planted))) << planted;
}

TEST(PcidGuid, Format) {
  const unsigned char tail[8] = {0x8A, 0xBC, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
  EXPECT_EQ("0012ABCD_00EF_abcd_8ABC_0123456789AB", report::formatGuid(0x0012ABCD, 0x00EF, 0xABCD, tail));
  const unsigned char zeros[8] = {};
  EXPECT_EQ("00000000_0000_0000_0000_000000000000", report::formatGuid(0, 0, 0, zeros));
  const unsigned char ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ("FFFFFFFF_FFFF_ffff_FFFF_FFFFFFFFFFFF", report::formatGuid(0xFFFFFFFFul, 0xFFFF, 0xFFFF, ones));
}

// Sources recorded by the fakes below.
struct FakeSources {
  std::wstring registry;
  std::string file;
  std::vector<report::AdapterAddress> adapters;
  std::vector<std::wstring> saved;
  bool saveFails = false;
  report::PcidSources make() {
    report::PcidSources s;
    s.readRegistry = [this] { return registry; };
    s.readDataFile = [this] { return file; };
    s.listAdapters = [this] { return adapters; };
    s.saveRegistry = [this](const std::wstring& v, DWORD& error) {
      saved.push_back(v);
      if (saveFails) error = 5;
      return !saveFails;
    };
    return s;
  }
};

TEST(CalcPcid, SourcesInOrder) {
  const report::AdapterAddress x = mac(0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
  const report::AdapterAddress y = mac(0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF);
  {  // registry longer than 10 characters: taken, nothing written
    FakeSources f;
    f.registry = L"01234567890";
    f.adapters = {x, y};
    vbox::GoogleAnalytics ga;
    ga.setPcidSources(f.make());
    EXPECT_EQ(L"01234567890", ga.getPCID());
    EXPECT_TRUE(f.saved.empty());
  }
  {  // registry of exactly 10 characters: replaced by the adapters' value, which is written over it
    FakeSources f;
    f.registry = L"0123456789";
    f.adapters = {y, x};
    vbox::GoogleAnalytics ga;
    ga.setPcidSources(f.make());
    EXPECT_EQ(L"2-95a09ebb99f6586c7785ea29f4e791e4", ga.getPCID());
    ASSERT_EQ(1u, f.saved.size());
    EXPECT_EQ(L"2-95a09ebb99f6586c7785ea29f4e791e4", f.saved[0]);
    // Computed once per object.
    EXPECT_EQ(L"2-95a09ebb99f6586c7785ea29f4e791e4", ga.getPCID());
    EXPECT_EQ(1u, f.saved.size());
  }
  {  // data file before adapters; its value is saved too
    FakeSources f;
    f.file = utf16Bytes(L"f11e-1de471f1e5-0001");
    f.adapters = {x, y};
    vbox::GoogleAnalytics ga;
    ga.setPcidSources(f.make());
    EXPECT_EQ(L"f11e-1de471f1e5-0001", ga.getPCID());
    ASSERT_EQ(1u, f.saved.size());
    EXPECT_EQ(L"f11e-1de471f1e5-0001", f.saved[0]);
  }
  {  // nothing usable: a GUID; a failed save keeps it for this run and logs the error
    report_test::LogCapture log;
    FakeSources f;
    f.saveFails = true;
    vbox::GoogleAnalytics ga;
    ga.setPcidSources(f.make());
    std::wstring id = ga.getPCID();
    EXPECT_EQ(36u, id.size());
    EXPECT_EQ(L'_', id[8]);
    EXPECT_TRUE(log.contains(L"create pcmac " + id));
    EXPECT_TRUE(log.contains(L"save rcmac error 5"));
  }
}

// The real registry value under the test prefix: a 10-character value is replaced and rewritten.
TEST(CalcPcid, RegistryValueOfTenCharactersIsRewritten) {
  DWORD error = 0;
  ASSERT_TRUE(report::savePcmacValue(L"0123456789", error));
  EXPECT_EQ(L"0123456789", report::readPcmacValue());

  report::PcidSources sources = report::win32PcidSources();
  sources.readDataFile = [] { return std::string(); };
  sources.listAdapters = [] {
    return std::vector<report::AdapterAddress>{mac(0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF),
                                               mac(0x00, 0x11, 0x22, 0x33, 0x44, 0x55)};
  };
  vbox::GoogleAnalytics ga;
  ga.setPcidSources(sources);
  EXPECT_EQ(L"2-95a09ebb99f6586c7785ea29f4e791e4", ga.getPCID());
  EXPECT_EQ(L"2-95a09ebb99f6586c7785ea29f4e791e4", report::readPcmacValue());

  // A later run takes the stored value as it is.
  vbox::GoogleAnalytics second;
  report::PcidSources onlyRegistry = report::win32PcidSources();
  onlyRegistry.listAdapters = [] { return std::vector<report::AdapterAddress>(); };
  second.setPcidSources(onlyRegistry);
  EXPECT_EQ(L"2-95a09ebb99f6586c7785ea29f4e791e4", second.getPCID());

  // Leave the test prefix as it was for other tests.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\rezi\\", 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) ==
      ERROR_SUCCESS) {
    RegDeleteValueW(key, L"pcmac");
    RegCloseKey(key);
  }
  EXPECT_EQ(L"", report::readPcmacValue());
}

TEST(PcidSourcesWin32, DataFileReadsAtMost128Bytes) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + L"corvane_test.data";
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  std::string bytes(300, 'x');
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  EXPECT_EQ(128u, report::readCorvaneFile(path).size());
  DeleteFileW(path.c_str());
  EXPECT_EQ(0u, report::readCorvaneFile(path).size());
  EXPECT_NE(std::wstring::npos, report::corvaneFilePath().find(L"\\harlenco_corvane.data"));
  // The adapter listing runs without failing (loopback-only namespace: possibly no addresses).
  report::listAdapterAddresses();
}

// The roaming folder is where the user's registry says: pointed at a folder the user could not add to
// without administrator rights, the file there is not theirs and is not read.
TEST(PcidSourcesWin32, DataFileIsReadOnlyWhereTheUserCouldHaveWrittenIt) {
  testing_support::TempDir roaming;
  const std::string identifier = utf16Bytes(L"0123456789abcdef0123456789abcdef");
  const std::wstring path = roaming.file(L"harlenco_corvane.data");
  ASSERT_TRUE(testing_support::writeFileBytes(path, identifier));
  {
    testing_support::UnwritableFolder unwritable(roaming.path());
    ASSERT_TRUE(unwritable.made());
    testing_support::LogCapture log;
    EXPECT_EQ("", report::readCorvaneFile(path));
    EXPECT_TRUE(log.contains(L"refused [" + roaming.path() + L"]: the user cannot write there without administrator rights"));
  }
  EXPECT_EQ(identifier, report::readCorvaneFile(path));
}

// The key of the PC identifier is the user's: made a registry link to HKLM's Run key, with a command in
// the data file, it must not have the elevated process write that command as a value there. The value
// is not saved (the identifier holds for this run), and the log says why.
TEST(PcidSourcesWin32, IdentifierIsNotWrittenThroughARegistryLink) {
  const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  // The test's own prefix: an earlier test's key goes first (the link needs the name free).
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\rezi");
  RegDeleteKeyExW(HKEY_CURRENT_USER, L"Software\\rezi", KEY_WOW64_64KEY, 0);
  ASSERT_FALSE(testing_support::machineKeyHasValue(run, L"pcmac"));
  {
    testing_support::PlantedRegistryLink link(L"Software\\rezi", L"\\Registry\\Machine\\" + run);
    ASSERT_TRUE(link.made());
    testing_support::LogCapture log;
    DWORD error = 0;
    EXPECT_FALSE(report::savePcmacValue(L"0123456789abcdef0123456789abcdef", error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
    EXPECT_TRUE(log.contains(L"refused [HKEY_CURRENT_USER\\Software\\rezi\\]: HKEY_CURRENT_USER\\Software\\rezi is a link to"))
        << (log.lines().empty() ? std::wstring() : log.lines().back());
    // The whole identifier step: the run still has an identifier.
    report::PcidSources sources = report::win32PcidSources();
    sources.readRegistry = [] { return std::wstring(); };
    sources.readDataFile = [] { return utf16Bytes(L"0123456789abcdef0123456789abcdef"); };
    vbox::GoogleAnalytics ga;
    ga.setPcidSources(sources);
    EXPECT_EQ(L"0123456789abcdef0123456789abcdef", ga.getPCID());
    EXPECT_TRUE(log.contains(L"save rcmac error 5"));
  }
  EXPECT_FALSE(testing_support::machineKeyHasValue(run, L"pcmac"));
}

// The data file lies in the user's roaming folder, and what is read from it becomes the PC identifier,
// which is logged and saved in the user's registry: a link or hard link planted under its name must not
// make the elevated process read a file the user cannot.
TEST(PcidSourcesWin32, DataFileIsNotReadThroughALinkOrASecondName) {
  testing_support::TempDir outside, roaming;
  const std::string secret(64, 's');
  ASSERT_TRUE(testing_support::writeFileBytes(outside.file(L"secret.data"), secret));
  const std::wstring path = roaming.file(L"harlenco_corvane.data");
  {
    testing_support::PlantedLink link(path, outside.file(L"secret.data"), false);
    ASSERT_TRUE(link.made());
    EXPECT_EQ("", report::readCorvaneFile(path));
  }
  {
    testing_support::PlantedLink folder(roaming.file(L"linked"), outside.path(), true);
    ASSERT_TRUE(folder.made());
    EXPECT_EQ("", report::readCorvaneFile(roaming.file(L"linked\\secret.data")));
  }
  ASSERT_TRUE(CreateHardLinkW(path.c_str(), outside.file(L"secret.data").c_str(), nullptr));
  EXPECT_EQ("", report::readCorvaneFile(path));
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  // The emulator's own file is read as before.
  ASSERT_TRUE(testing_support::writeFileBytes(path, secret));
  EXPECT_EQ(secret, report::readCorvaneFile(path));
}

}  // namespace
