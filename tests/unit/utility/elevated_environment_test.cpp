// The package's environment block: an allow-list of variables whose values come from the system and
// the user's profile as the system records it, never from this process's environment.
// The shared folders they name, read from the system's list of profiles.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "utility/elevated_environment.h"
#include "utility/system_folders.h"

namespace elevatedenv = utility::elevatedenv;

namespace {

std::vector<std::wstring> entries(const std::wstring& block) {
  EXPECT_TRUE(block.size() >= 2 && block[block.size() - 1] == L'\0' && block[block.size() - 2] == L'\0');
  return elevatedenv::entriesOf(block.c_str());
}

const wchar_t kPath[] =
    L"PATH=C:\\Windows\\system32;C:\\Windows;C:\\Windows\\system32\\Wbem;C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\";
const wchar_t kPathExt[] = L"PATHEXT=.COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";

// Sets each of `names` to `value` in this process's environment, as the user's registry could, and puts
// back what they were when it goes.
class PlantedVariables {
 public:
  PlantedVariables(std::vector<const wchar_t*> names, const wchar_t* value) : names_(std::move(names)) {
    for (const wchar_t* name : names_) {
      wchar_t old[32768];
      const DWORD n = GetEnvironmentVariableW(name, old, 32768);
      const bool had = n > 0 && n < 32768;
      saved_.push_back({had, had ? std::wstring(old, n) : std::wstring()});
      SetEnvironmentVariableW(name, value);
    }
  }
  ~PlantedVariables() {
    for (size_t i = 0; i < names_.size(); ++i)
      SetEnvironmentVariableW(names_[i], saved_[i].first ? saved_[i].second.c_str() : nullptr);
  }
  PlantedVariables(const PlantedVariables&) = delete;
  PlantedVariables& operator=(const PlantedVariables&) = delete;

 private:
  std::vector<const wchar_t*> names_;
  std::vector<std::pair<bool, std::wstring>> saved_;
};

}  // namespace

TEST(ElevatedEnvironment, VariablesComeFromTheValuesAloneInAFixedOrder) {
  elevatedenv::Values v;
  v.windows = L"C:\\Windows";
  v.system = L"C:\\Windows\\system32";
  v.temp = L"C:\\ProgramData\\VeltroSetup\\0123456789abcdef";
  v.programData = L"C:\\ProgramData";
  v.publicFolder = L"C:\\Users\\Public";
  v.programFiles = L"C:\\Program Files (x86)";
  v.commonFiles = L"C:\\Program Files (x86)\\Common Files";
  v.programFilesX86 = L"C:\\Program Files (x86)";
  v.commonFilesX86 = L"C:\\Program Files (x86)\\Common Files";
  v.programFiles64 = L"C:\\Program Files";
  v.commonFiles64 = L"C:\\Program Files\\Common Files";
  v.computerName = L"PC";
  v.processors = L"4";
  v.architecture = L"x86";
  v.nativeArchitecture = L"AMD64";
  v.profile = L"C:\\Users\\ann";
  const std::vector<std::wstring> full = {L"TEMP=C:\\ProgramData\\VeltroSetup\\0123456789abcdef",
                                          L"TMP=C:\\ProgramData\\VeltroSetup\\0123456789abcdef",
                                          L"windir=C:\\Windows",
                                          L"SystemRoot=C:\\Windows",
                                          L"SystemDrive=C:",
                                          L"ComSpec=C:\\Windows\\system32\\cmd.exe",
                                          kPath,
                                          kPathExt,
                                          L"ProgramData=C:\\ProgramData",
                                          L"ALLUSERSPROFILE=C:\\ProgramData",
                                          L"PUBLIC=C:\\Users\\Public",
                                          L"ProgramFiles=C:\\Program Files (x86)",
                                          L"CommonProgramFiles=C:\\Program Files (x86)\\Common Files",
                                          L"ProgramFiles(x86)=C:\\Program Files (x86)",
                                          L"CommonProgramFiles(x86)=C:\\Program Files (x86)\\Common Files",
                                          L"ProgramW6432=C:\\Program Files",
                                          L"CommonProgramW6432=C:\\Program Files\\Common Files",
                                          L"COMPUTERNAME=PC",
                                          L"NUMBER_OF_PROCESSORS=4",
                                          L"OS=Windows_NT",
                                          L"PROCESSOR_ARCHITECTURE=x86",
                                          L"PROCESSOR_ARCHITEW6432=AMD64",
                                          L"USERPROFILE=C:\\Users\\ann",
                                          L"HOMEDRIVE=C:",
                                          L"HOMEPATH=\\Users\\ann",
                                          L"APPDATA=C:\\Users\\ann\\AppData\\Roaming",
                                          L"LOCALAPPDATA=C:\\Users\\ann\\AppData\\Local"};
  EXPECT_EQ(full, entries(elevatedenv::blockOf(elevatedenv::variablesFor(v))));

  // A 32-bit system, and nothing known of the profile (or a profile that is no local folder): those
  // variables are left out rather than given empty or made up.
  elevatedenv::Values small;
  small.windows = L"D:\\WINNT";
  small.system = L"D:\\WINNT\\system32";
  small.temp = L"D:\\ProgramData\\VeltroSetup\\0123456789abcdef";
  small.profile = L"\\\\server\\profiles\\ann";
  const std::vector<std::wstring> expected = {L"TEMP=D:\\ProgramData\\VeltroSetup\\0123456789abcdef",
                                              L"TMP=D:\\ProgramData\\VeltroSetup\\0123456789abcdef",
                                              L"windir=D:\\WINNT",
                                              L"SystemRoot=D:\\WINNT",
                                              L"SystemDrive=D:",
                                              L"ComSpec=D:\\WINNT\\system32\\cmd.exe",
                                              L"PATH=D:\\WINNT\\system32;D:\\WINNT;D:\\WINNT\\system32\\Wbem;"
                                              L"D:\\WINNT\\system32\\WindowsPowerShell\\v1.0\\",
                                              kPathExt,
                                              L"OS=Windows_NT"};
  EXPECT_EQ(expected, elevatedenv::variablesFor(small));
}

// Whatever this process's environment says (the user's registry sets it), the block is the same: the
// planted values and variables reach it not at all.
TEST(ElevatedEnvironment, ThisProcessesVariablesReachNothing) {
  const std::wstring before = elevatedenv::forThisProcess(L"C:\\ProgramData\\VeltroSetup\\1");
  std::wstring after;
  {
    PlantedVariables planted({L"TEMP", L"PATH", L"ComSpec", L"SystemRoot", L"ProgramData", L"ProgramFiles",
                              L"USERPROFILE", L"APPDATA", L"PATHEXT", L"COR_PROFILER", L"__COMPAT_LAYER",
                              L"VELTRO_ENV_TEST"},
                             L"C:\\Users\\u\\planted");
    after = elevatedenv::forThisProcess(L"C:\\ProgramData\\VeltroSetup\\1");
  }
  EXPECT_EQ(before, after);
  EXPECT_EQ(std::wstring::npos, after.find(L"planted"));
  const std::vector<std::wstring> block = entries(after);
  EXPECT_EQ(L"TEMP=C:\\ProgramData\\VeltroSetup\\1", block.at(0));
  wchar_t system[MAX_PATH] = {0};
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(std::wstring(L"ComSpec=") + system + L"\\cmd.exe", block.at(5));
}

// Windows records the shared folders as "%SystemDrive%\ProgramData" and "%SystemDrive%\Users\Public",
// and the shell expands that text in this process's environment, which the user's registry sets: only
// the variables the Windows folder answers are put in, and a value naming any other is not used.
TEST(SystemFolders, OnlyTheWindowsFoldersOwnVariablesAreExpanded) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* windows;
    const wchar_t* expected;
  } cases[] = {
      {L"%SystemDrive%\\ProgramData", L"C:\\Windows", L"C:\\ProgramData"},
      {L"%SYSTEMDRIVE%\\Users\\Public", L"D:\\WINNT\\", L"D:\\Users\\Public"},
      {L"%SystemRoot%\\Shared", L"C:\\Windows", L"C:\\Windows\\Shared"},
      {L"%windir%", L"E:\\Win", L"E:\\Win"},
      {L"F:\\Shared Data", L"C:\\Windows", L"F:\\Shared Data"},
      {L"%ALLUSERSPROFILE%", L"C:\\Windows", L""},
      {L"%ProgramData%\\x", L"C:\\Windows", L""},
      {L"%SystemDrive%\\%USERNAME%", L"C:\\Windows", L""},
      {L"%SystemDrive", L"C:\\Windows", L""},
      {L"%SystemDrive%ProgramData", L"C:\\Windows", L""},  // "C:ProgramData": relative to the drive
      {L"ProgramData", L"C:\\Windows", L""},
      {L"%SystemDrive%\\ProgramData", L"", L""},
      {L"%SystemDrive%\\ProgramData", L"\\\\server\\share\\Windows", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, utility::systemfolders::expandSystemVariables(c.stored, c.windows)) << c.stored;
}

// What the process downloads into and tells the package: the same whatever this process's environment
// says of the drive and the shared folders.
TEST(SystemFolders, SharedFoldersDoNotFollowThisProcessesEnvironment) {
  const std::wstring commonData = utility::systemfolders::commonAppData();
  const std::wstring publicProfile = utility::systemfolders::publicProfile();
  ASSERT_FALSE(commonData.empty());
  ASSERT_FALSE(publicProfile.empty());
  std::wstring commonDataThen, publicThen;
  {
    PlantedVariables planted({L"SystemDrive", L"SystemRoot", L"ProgramData", L"ALLUSERSPROFILE", L"PUBLIC"},
                             L"C:\\Users\\u\\planted");
    commonDataThen = utility::systemfolders::commonAppData();
    publicThen = utility::systemfolders::publicProfile();
  }
  EXPECT_EQ(commonData, commonDataThen);
  EXPECT_EQ(publicProfile, publicThen);
  wchar_t windows[MAX_PATH] = {0};
  ASSERT_NE(0u, GetSystemWindowsDirectoryW(windows, MAX_PATH));
  EXPECT_EQ(std::wstring(windows).substr(0, 3), commonData.substr(0, 3)) << commonData;
  EXPECT_EQ(std::wstring::npos, commonData.find(L'%'));
}
