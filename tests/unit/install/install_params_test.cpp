// The installer's parameter string and the classification of a failed run.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "model/install_player.h"

using utility::process::LaunchOutcome;
using utility::process::LaunchResult;

TEST(InstallerParameters, SampleIdentities) {
  struct Case {
    const wchar_t *openId, *language, *path, *googleId, *expected;
  } cases[] = {
      {L"100", L"en", L"D:\\Games\\Emu", L"", L"-silence -downloader -openid=100 -language=en -path=\"D:\\Games\\Emu\""},
      {L"1234", L"", L"D:\\Veltro\\Veltro9\\", L"",
       L"-silence -downloader -openid=1234 -path=\"D:\\Veltro\\Veltro9\""},
      {L"77", L"tw", L"C:\\Program Files\\My Emu", L"G_55",
       L"-silence -downloader -openid=77 -language=tw -path=\"C:\\Program Files\\My Emu\" -googleid=G_55"},
      {L"5", L"", L"E:\\x", L"g1", L"-silence -downloader -openid=5 -path=\"E:\\x\" -googleid=g1"},
      {L"2500abc", L"", L"E:\\x", L"", L"-silence -downloader -openid=2500abc -path=\"E:\\x\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, buildInstallerParameters(c.openId, c.language, c.path, c.googleId)) << c.expected;
}

// The package runs as administrator: text that could add a switch never reaches its command line,
// whatever put it into the model. The open id falls back to "100", the others are left out.
TEST(InstallerParameters, HostileValuesAreLeftOut) {
  const std::wstring hostile[] = {L"1 -path=C:\\x", L"a\"b", L"-x=1", L"a&b", L"a|b", L"a\r\nb", L"\x0661\x0662",
                                  L"\xff11", std::wstring(300, L'1'), L"g1-uninstall"};
  for (const std::wstring& text : hostile) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(L"-silence -downloader -openid=100 -path=\"D:\\V\"", buildInstallerParameters(text, text, L"D:\\V\\", text));
  }
  EXPECT_EQ(L"-silence -downloader -openid=2500 -language=kr -path=\"D:\\V\" -googleid=g1_g2.x",
            buildInstallerParameters(L"2500", L"kr", L"D:\\V", L"g1_g2.x"));
}

// A program that splits its command line the usual way reads the folder, and every switch after it,
// as the installer meant them: a trailing backslash would escape the closing quote and swallow the rest.
TEST(InstallerParameters, FolderEndsItsArgumentForEveryParser) {
  struct Case {
    const wchar_t *folder, *argument;
  } cases[] = {
      {L"D:\\Veltro\\Veltro9\\", L"-path=D:\\Veltro\\Veltro9"},
      {L"D:\\Veltro\\Veltro9", L"-path=D:\\Veltro\\Veltro9"},
      {L"C:\\Program Files\\My Emu\\\\", L"-path=C:\\Program Files\\My Emu"},
      {L"E:\\", L"-path=E:\\"},
      {L"E:/games/", L"-path=E:/games"},
      {L"D:\\a\"b\\", L"-path=D:\\ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.folder)));
    const std::wstring line = L"\"C:\\p\\Veltro.exe\" " + buildInstallerParameters(L"7", L"en", c.folder, L"g_1");
    int count = 0;
    wchar_t** args = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(nullptr, args);
    std::vector<std::wstring> parsed(args, args + count);
    LocalFree(args);
    ASSERT_EQ(7u, parsed.size());
    EXPECT_EQ(c.argument, parsed[5]);
    EXPECT_EQ(L"-googleid=g_1", parsed[6]);
  }
}

TEST(InstallerFailure, EachOutcomeHasItsEvents) {
  struct Case {
    LaunchOutcome outcome;
    DWORD error;
    bool failed;
    const wchar_t *ga4, *reason;
  } cases[] = {
      {LaunchOutcome::Exited, 0, false, L"", L""},
      {LaunchOutcome::NotStarted, 2, true, L"install_fail_packageerror", L"package_error_2"},
      {LaunchOutcome::NotStarted, 0xC0000135, true, L"install_fail_packageerror", L"package_error_3221225781"},
      {LaunchOutcome::TimedOut, 0, true, L"install_fail_timeout", L"timeout"},
      {LaunchOutcome::WaitFailed, 6, true, L"install_fail_other", L"failed"},
      {LaunchOutcome::Other, 0, true, L"install_fail_other", L"other"},
  };
  for (const auto& c : cases) {
    LaunchResult r;
    r.outcome = c.outcome;
    r.error = c.error;
    InstallFailure f;
    ASSERT_EQ(c.failed, installFailureFor(r, f)) << c.reason;
    if (!c.failed) continue;
    EXPECT_EQ(c.ga4, f.ga4Event);
    EXPECT_EQ(c.reason, f.reason);
  }
}
