// The package's environment block: an allow-list of variables whose values come from the system and
// the user's profile as the system records it, never from this process's environment.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "utility/elevated_environment.h"

namespace elevatedenv = utility::elevatedenv;

namespace {

std::vector<std::wstring> entries(const std::wstring& block) {
  EXPECT_TRUE(block.size() >= 2 && block[block.size() - 1] == L'\0' && block[block.size() - 2] == L'\0');
  return elevatedenv::entriesOf(block.c_str());
}

const wchar_t kPath[] =
    L"PATH=C:\\Windows\\system32;C:\\Windows;C:\\Windows\\system32\\Wbem;C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\";
const wchar_t kPathExt[] = L"PATHEXT=.COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";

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
  const wchar_t* const planted[] = {L"TEMP", L"PATH", L"ComSpec", L"SystemRoot", L"ProgramData", L"ProgramFiles",
                                    L"USERPROFILE", L"APPDATA", L"PATHEXT", L"COR_PROFILER", L"__COMPAT_LAYER",
                                    L"VELTRO_ENV_TEST"};
  std::vector<std::pair<bool, std::wstring>> saved;
  for (const wchar_t* name : planted) {
    wchar_t value[32768];
    const DWORD n = GetEnvironmentVariableW(name, value, 32768);
    saved.push_back({n > 0 && n < 32768, n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring()});
    SetEnvironmentVariableW(name, L"C:\\Users\\u\\planted");
  }
  const std::wstring after = elevatedenv::forThisProcess(L"C:\\ProgramData\\VeltroSetup\\1");
  for (size_t i = 0; i < saved.size(); ++i)
    SetEnvironmentVariableW(planted[i], saved[i].first ? saved[i].second.c_str() : nullptr);
  EXPECT_EQ(before, after);
  EXPECT_EQ(std::wstring::npos, after.find(L"planted"));
  const std::vector<std::wstring> block = entries(after);
  EXPECT_EQ(L"TEMP=C:\\ProgramData\\VeltroSetup\\1", block.at(0));
  wchar_t system[MAX_PATH] = {0};
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(std::wstring(L"ComSpec=") + system + L"\\cmd.exe", block.at(5));
}
