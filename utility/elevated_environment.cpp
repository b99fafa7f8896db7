/*
 * Builds the environment of the elevated package without reading this process's own.
 * valuesOfThisSystem gathers folders and machine facts from system calls and the registry.
 * variablesFor maps them onto a fixed allow-list of "NAME=value" strings. blockOf joins those into
 * a block, and forThisProcess chains the three. entriesOf splits a block back into its entries.
 */
#include "utility/elevated_environment.h"

#include <windows.h>
#include <shlobj.h>

#include "common/handles.h"
#include "common/text.h"
#include "utility/system_folders.h"
#include "utility/usystem.h"

namespace utility {
namespace elevatedenv {

namespace {

std::wstring folderOf(int csidl) {
  wchar_t path[MAX_PATH + 1] = {0};
  // On failure the folder is empty, so its variable is left out.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
  return path;
}

// A folder value of HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion" in the 64-bit view.
std::wstring nativeFolderValue(const wchar_t* name) {
  common::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.receive()) != ERROR_SUCCESS)
    return std::wstring();
  wchar_t value[MAX_PATH + 1] = {0};
  // The size leaves out the last character of the zeroed buffer, so even a value that fills it
  // stays NUL-terminated.
  DWORD type = 0, size = sizeof(value) - sizeof(wchar_t);
  // Only REG_SZ is taken; any other type, REG_EXPAND_SZ included, gives an empty value.
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::wstring();
  return value;
}

const wchar_t* architectureName(WORD architecture) {
  switch (architecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return L"AMD64";
    case PROCESSOR_ARCHITECTURE_IA64: return L"IA64";
    case 12: return L"ARM64";  // PROCESSOR_ARCHITECTURE_ARM64
    case PROCESSOR_ARCHITECTURE_INTEL: return L"x86";
    // An unknown architecture gives an empty name, so its variable is left out.
    default: return L"";
  }
}

}  // namespace

std::vector<std::wstring> entriesOf(const wchar_t* block) {
  std::vector<std::wstring> entries;
  // Each step skips an entry and its NUL and stops at the empty entry that ends the block:
  // "A=1\0B=2\0\0" gives two entries. A null block gives none.
  for (const wchar_t* p = block; p && *p; p += entries.back().size() + 1) entries.push_back(p);
  return entries;
}

std::vector<std::wstring> variablesFor(const Values& v) {
  const std::wstring& sys = v.system;
  // SystemDrive is the first two characters of the Windows folder: "C:\Windows" gives "C:".
  const std::wstring drive = v.windows.size() >= 2 ? v.windows.substr(0, 2) : std::wstring();
  const bool hasSystem = !sys.empty() && !v.windows.empty();
  const std::wstring& profile = v.profile;
  // Only a drive-letter profile longer than two characters yields the user variables:
  // "C:\Users\name" gives HOMEDRIVE "C:" and HOMEPATH "\Users\name". A UNC profile yields none.
  const bool hasProfile = profile.size() > 2 && profile[1] == L':';
  // PATH needs both folders. With "C:\Windows\system32" and "C:\Windows" it is system32, the
  // Windows folder, then system32's Wbem and WindowsPowerShell\v1.0 folders.
  const std::pair<const wchar_t*, std::wstring> all[] = {
      {L"TEMP", v.temp},
      {L"TMP", v.temp},
      {L"windir", v.windows},
      {L"SystemRoot", v.windows},
      {L"SystemDrive", drive},
      {L"ComSpec", sys.empty() ? std::wstring() : sys + L"\\cmd.exe"},
      {L"PATH", hasSystem ? sys + L";" + v.windows + L";" + sys + L"\\Wbem;" + sys + L"\\WindowsPowerShell\\v1.0\\"
                          : std::wstring()},
      {L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
      {L"ProgramData", v.programData},
      {L"ALLUSERSPROFILE", v.programData},
      {L"PUBLIC", v.publicFolder},
      {L"ProgramFiles", v.programFiles},
      {L"CommonProgramFiles", v.commonFiles},
      {L"ProgramFiles(x86)", v.programFilesX86},
      {L"CommonProgramFiles(x86)", v.commonFilesX86},
      {L"ProgramW6432", v.programFiles64},
      {L"CommonProgramW6432", v.commonFiles64},
      {L"COMPUTERNAME", v.computerName},
      {L"NUMBER_OF_PROCESSORS", v.processors},
      {L"OS", L"Windows_NT"},
      {L"PROCESSOR_ARCHITECTURE", v.architecture},
      {L"PROCESSOR_ARCHITEW6432", v.nativeArchitecture},
      {L"USERPROFILE", hasProfile ? profile : std::wstring()},
      {L"HOMEDRIVE", hasProfile ? profile.substr(0, 2) : std::wstring()},
      {L"HOMEPATH", hasProfile ? profile.substr(2) : std::wstring()},
      {L"APPDATA", hasProfile ? profile + L"\\AppData\\Roaming" : std::wstring()},
      {L"LOCALAPPDATA", hasProfile ? profile + L"\\AppData\\Local" : std::wstring()},
  };
  std::vector<std::wstring> entries;
  // The array's order is the block's order; a variable with an empty value is dropped.
  for (const auto& variable : all)
    if (!variable.second.empty()) entries.push_back(std::wstring(variable.first) + L"=" + variable.second);
  return entries;
}

std::wstring blockOf(const std::vector<std::wstring>& entries) {
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  // The extra NUL ends the block, so with no entries the block is a single NUL.
  block += L'\0';
  return block;
}

Values valuesOfThisSystem(const std::wstring& tempFolder) {
  Values v;
  v.temp = tempFolder;
  wchar_t path[MAX_PATH + 1] = {0};
  UINT n = GetSystemWindowsDirectoryW(path, MAX_PATH);
  // A return of MAX_PATH or more means the buffer was too small, and 0 means failure; in both
  // cases the folder stays empty.
  if (n > 0 && n < MAX_PATH) v.windows.assign(path, n);
  n = GetSystemDirectoryW(path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) v.system.assign(path, n);
  // The shell's folders come from the system's registry (the common ones from HKLM, the profile from
  // the system's list of profiles), never from this process's environment. The shared data and public
  // folders are read from that list here: the shell expands the "%SystemDrive%" stored there in this
  // process's environment.
  v.programData = systemfolders::commonAppData();
  v.publicFolder = systemfolders::publicProfile();
  v.programFiles = folderOf(CSIDL_PROGRAM_FILES);
  v.commonFiles = folderOf(CSIDL_PROGRAM_FILES_COMMON);
  v.profile = folderOf(CSIDL_PROFILE);
  SYSTEM_INFO own = {};
  GetSystemInfo(&own);
  v.processors = common::decimal(own.dwNumberOfProcessors);
  v.architecture = architectureName(own.wProcessorArchitecture);
  // The x86 folders come from the shell, and the 64-bit ones from the registry's 64-bit view.
  if (usystem::is64BitSystem()) {
    v.programFilesX86 = folderOf(CSIDL_PROGRAM_FILESX86);
    v.commonFilesX86 = folderOf(CSIDL_PROGRAM_FILES_COMMONX86);
    v.programFiles64 = nativeFolderValue(L"ProgramFilesDir");
    v.commonFiles64 = nativeFolderValue(L"CommonFilesDir");
    using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    // If the function is missing, native stays a copy of own, the architectures compare equal and
    // no native architecture is set.
    const auto nativeInfo = reinterpret_cast<NativeInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "GetNativeSystemInfo")));
    SYSTEM_INFO native = own;
    if (nativeInfo) nativeInfo(&native);
    // Set only when the two differ: an x86 process on AMD64 gives "AMD64".
    if (native.wProcessorArchitecture != own.wProcessorArchitecture)
      v.nativeArchitecture = architectureName(native.wProcessorArchitecture);
  }
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {0};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // On success size holds the number of characters copied, without the NUL.
  if (GetComputerNameW(computer, &size)) v.computerName.assign(computer, size);
  return v;
}

std::wstring forThisProcess(const std::wstring& tempFolder) {
  std::vector<std::wstring> entries = variablesFor(valuesOfThisSystem(tempFolder));
#ifdef VELTRO_STAND_IN_KNOBS
  // Test and demo builds only: the stand-in package's knobs, which the tests set in their own process.
  for (const wchar_t* name : {L"VELTRO_FAKE_INSTALL", L"VELTRO_FAKE_REGKEY"}) {
    wchar_t value[4096] = {0};
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    // A value that is unset, or of 4096 or more characters, gives n of 0 or at least 4096 and is
    // skipped.
    if (n > 0 && n < 4096) entries.push_back(std::wstring(name) + L"=" + value);
  }
#endif
  return blockOf(entries);
}

}  // namespace elevatedenv
}  // namespace utility
