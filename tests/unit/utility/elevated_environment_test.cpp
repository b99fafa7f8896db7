// The package's environment block: the user's temporary folders, PATH, ComSpec and Windows folders are
// replaced by the system's, every other entry passes unchanged.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "utility/elevated_environment.h"

namespace elevatedenv = utility::elevatedenv;

namespace {

const elevatedenv::Folders kFolders{L"C:\\Windows", L"C:\\Windows\\system32", L"C:\\ProgramData\\VeltroSetup-0"};
const wchar_t kPath[] =
    L"PATH=C:\\Windows\\system32;C:\\Windows;C:\\Windows\\system32\\Wbem;C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\";

std::vector<std::wstring> entries(const std::wstring& block) {
  EXPECT_TRUE(block.size() >= 2 && block[block.size() - 1] == L'\0' && block[block.size() - 2] == L'\0');
  return elevatedenv::entriesOf(block.c_str());
}

}  // namespace

TEST(ElevatedEnvironment, UserFoldersAndProgramsAreReplacedOthersKept) {
  struct Case {
    const char* what;
    std::vector<std::wstring> current;
    std::vector<std::wstring> expected;
  };
  const std::vector<std::wstring> fixedTail = {L"TEMP=C:\\ProgramData\\VeltroSetup-0",
                                               L"TMP=C:\\ProgramData\\VeltroSetup-0",
                                               L"windir=C:\\Windows",
                                               L"SystemRoot=C:\\Windows",
                                               L"SystemDrive=C:",
                                               L"ComSpec=C:\\Windows\\system32\\cmd.exe",
                                               kPath};
  const Case cases[] = {
      {"empty environment: the fixed entries alone", {}, fixedTail},
      {"values the user set are replaced where they stand, in their spelling",
       {L"=C:=C:\\Users\\u\\Downloads", L"ComSpec=C:\\Users\\u\\cmd.exe", L"KNOB=a=b;c", L"Path=C:\\Users\\u\\bin;C:\\x",
        L"temp=C:\\Users\\u\\AppData\\Local\\Temp", L"TMP=D:\\t", L"windir=C:\\Users\\u", L"SystemRoot=C:\\Users\\u",
        L"SystemDrive=Z:", L"USERNAME=u"},
       {L"=C:=C:\\Users\\u\\Downloads", L"ComSpec=C:\\Windows\\system32\\cmd.exe", L"KNOB=a=b;c",
        std::wstring(L"Path") + (kPath + 4), L"temp=C:\\ProgramData\\VeltroSetup-0", L"TMP=C:\\ProgramData\\VeltroSetup-0",
        L"windir=C:\\Windows", L"SystemRoot=C:\\Windows", L"SystemDrive=C:", L"USERNAME=u"}},
      {"a name given twice (in two spellings) is kept once",
       {L"TEMP=C:\\a", L"Temp=C:\\b", L"X=1", L"x=2"},
       {L"TEMP=C:\\ProgramData\\VeltroSetup-0", L"X=1", L"TMP=C:\\ProgramData\\VeltroSetup-0", L"windir=C:\\Windows",
        L"SystemRoot=C:\\Windows", L"SystemDrive=C:", L"ComSpec=C:\\Windows\\system32\\cmd.exe", kPath}},
      {"an entry without a value keeps its place",
       {L"EMPTY=", L"PATH="},
       {L"EMPTY=", kPath, L"TEMP=C:\\ProgramData\\VeltroSetup-0", L"TMP=C:\\ProgramData\\VeltroSetup-0",
        L"windir=C:\\Windows", L"SystemRoot=C:\\Windows", L"SystemDrive=C:", L"ComSpec=C:\\Windows\\system32\\cmd.exe"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, entries(elevatedenv::blockFor(c.current, kFolders))) << c.what;
}

TEST(ElevatedEnvironment, ThisProcessKeepsItsOwnVariables) {
  SetEnvironmentVariableW(L"VELTRO_ENV_TEST", L"kept");
  const std::vector<std::wstring> block = entries(elevatedenv::forThisProcess(L"C:\\ProgramData\\VeltroSetup-1"));
  SetEnvironmentVariableW(L"VELTRO_ENV_TEST", nullptr);
  auto has = [&block](const std::wstring& entry) {
    for (const std::wstring& e : block)
      if (_wcsicmp(e.c_str(), entry.c_str()) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(L"VELTRO_ENV_TEST=kept"));
  EXPECT_TRUE(has(L"TEMP=C:\\ProgramData\\VeltroSetup-1"));
  wchar_t system[MAX_PATH] = {0};
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_TRUE(has(std::wstring(L"ComSpec=") + system + L"\\cmd.exe"));
}
