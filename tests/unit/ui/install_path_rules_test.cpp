/*
 * Checks the install-path helpers against tables of cases, each fed to one function and compared
 * with its expected result. Path tidying edits a string in place; adding product folders takes a
 * folder-name set and a root test supplied here; the pre-install check yields a result whose
 * message id comes from a second call; path advice asks two callbacks about the chosen drive.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/install_path_rules.h"

namespace {

// Cases show slashes turned into backslashes, outer spaces trimmed, a trailing backslash added,
// and blank input left empty.
TEST(InstallPathRules, TidyInstallPath) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"D:/Games//Emu", L"D:\\Games\\Emu\\"},
      {L"  D:\\Games\\Emu\\  ", L"D:\\Games\\Emu\\"},
      {L"D:\\Games\\\\\\Emu\\", L"D:\\Games\\\\Emu\\"},  // one pass from the left
      {L"D:\\", L"D:\\"},
      {L"", L""},
      {L"   ", L""},
      {L"D:\\Veltro\\Veltro9\\", L"D:\\Veltro\\Veltro9\\"},
  };
  for (const auto& c : cases) {
    std::wstring p = c.in;
    ui::tidyInstallPath(p);
    EXPECT_EQ(c.out, p) << c.in;
  }
}

// True only for the three-character form such as "D:\"; "D:" gives false, yet still gets both
// folders below.
bool isRootForTest(const std::wstring& q) { return q.size() == 3 && q[1] == L':' && q[2] == L'\\'; }

TEST(InstallPathRules, ProductFoldersAreAddedWhereMissing) {
  // Expected results: the first name is appended to ordinary paths, the second where the last
  // folder is "Corvane" in any case, and only a trailing backslash where the path already ends in
  // "Veltro9" or "zozorede".
  ui::FolderNames names{L"Veltro\\Veltro9\\", L"Veltro9\\", L"Veltro"};
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"D:\\", L"D:\\Veltro\\Veltro9\\"},
      {L"D:", L"D:\\Veltro\\Veltro9\\"},
      {L"D:\\Games\\", L"D:\\Games\\Veltro\\Veltro9\\"},
      {L"D:\\Games", L"D:\\Games\\Veltro\\Veltro9\\"},
      {L"D:\\Games\\Veltro9", L"D:\\Games\\Veltro9\\"},
      {L"D:\\Corvane", L"D:\\Corvane\\Veltro9\\"},
      {L"D:\\CORVANE\\", L"D:\\CORVANE\\Veltro9\\"},
      {L"D:\\Corvane\\x", L"D:\\Corvane\\x\\Veltro\\Veltro9\\"},
      {L"D:\\apps\\zozorede", L"D:\\apps\\zozorede\\"},
      {L"D:\\veltro", L"D:\\veltro\\Veltro\\Veltro9\\"},  // the product word is matched case-sensitively
      {L"Veltro", L"Veltro\\Veltro\\Veltro9\\"},          // only after the first character
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, ui::withProductFolders(c.in, names, isRootForTest)) << c.in;
}

// The order of checks shows in the rows: an unaccepted licence wins over a bad path or space, then
// path validity, then free space; 4095.9 MB fails, but 4095 MB passes with the emulator flag set.
TEST(InstallPathRules, CheckBeforeInstall) {
  struct Case {
    bool accepted, valid;
    double freeMb;
    bool emulator;
    ui::InstallCheck result;
    const wchar_t* textId;
  } cases[] = {
      {true, true, 4096.0, false, ui::InstallCheck::kOk, L""},
      {true, true, 4095.9, false, ui::InstallCheck::kDiskNotEnough, L"MsgBox_disk_notEnough"},
      {true, true, 4095.0, true, ui::InstallCheck::kOk, L""},
      {true, true, 0.0, false, ui::InstallCheck::kDiskNotEnough, L"MsgBox_disk_notEnough"},
      {true, false, 99999.0, false, ui::InstallCheck::kInvalidPath, L"MsgBox_error_path"},
      {false, false, 0.0, false, ui::InstallCheck::kProtocolNotAccepted, L"MsgBox_accept_protocol"},
      {false, true, 99999.0, true, ui::InstallCheck::kProtocolNotAccepted, L"MsgBox_accept_protocol"},
  };
  for (const auto& c : cases) {
    ui::InstallCheck r = ui::checkInstallConditions(c.accepted, c.valid, c.freeMb, c.emulator);
    EXPECT_EQ(c.result, r);
    EXPECT_STREQ(c.textId, ui::installCheckTextId(r));
  }
}

// Same drive as the recommended path, letters compared case-insensitively, gives its own advice;
// an SSD is suggested with both SSD flags set and the path not on one; otherwise under 17408 MB
// usable asks for space.
TEST(InstallPathRules, AdviceAfterPathChange) {
  struct Case {
    const wchar_t* path;
    const wchar_t* recommended;
    bool recommendedOnSsd, suggestSsd, pathOnSsd;
    double usableMb;
    ui::PathAdvice advice;
  } cases[] = {
      {L"C:\\Games\\", L"C:\\Veltro\\Veltro9\\", true, true, false, 0, ui::PathAdvice::kSameDriveAsRecommended},
      {L"c:\\Games\\", L"C:\\Veltro\\Veltro9\\", true, true, false, 0, ui::PathAdvice::kSameDriveAsRecommended},
      {L"D:\\Games\\", L"C:\\Veltro\\Veltro9\\", true, true, false, 900000, ui::PathAdvice::kSuggestSsd},
      {L"D:\\Games\\", L"C:\\Veltro\\Veltro9\\", true, false, false, 900000, ui::PathAdvice::kNone},
      {L"D:\\Games\\", L"C:\\Veltro\\Veltro9\\", true, false, false, 17407, ui::PathAdvice::kSuggestSpace},
      {L"D:\\Games\\", L"C:\\Veltro\\Veltro9\\", true, true, true, 17408, ui::PathAdvice::kNone},
      {L"D:\\Games\\", L"C:\\Veltro\\Veltro9\\", false, true, false, 17408, ui::PathAdvice::kNone},
      {L"D:\\Games\\", L"C:\\Veltro\\Veltro9\\", false, true, false, 17407.9, ui::PathAdvice::kSuggestSpace},
      {L"D:\\Games\\", L"", true, true, false, 100, ui::PathAdvice::kSuggestSpace},
      {L"D:\\Games\\", L"C:", true, true, false, 100000, ui::PathAdvice::kSuggestSsd},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> ssdQueries;
    ui::PathAdviceInput in{c.path, c.recommended, c.recommendedOnSsd, c.suggestSsd};
    ui::PathAdvice a = ui::decidePathAdvice(
        in,
        [&](const std::wstring& drive) {
          ssdQueries.push_back(drive);
          return c.pathOnSsd;
        },
        [&](const std::wstring&) { return c.usableMb; });
    EXPECT_EQ(c.advice, a) << c.path << " rec=" << c.recommended;
    // Any SSD query names only the chosen path's drive, never the recommended one.
    for (const auto& q : ssdQueries) EXPECT_EQ(L"D:", q);
  }
}

}  // namespace
