/*
 * Plants symbolic links and takes away a folder's write access for tests. It uses Windows calls
 * directly, or, when kernel32 exports Wine's path-conversion helpers, it starts the Unix programs
 * ln, chmod and rm through Wine. Those programs give no process handle to wait on, so each Wine
 * path polls for the effect instead: the link appearing or vanishing, or the access the system
 * reports for the folder. Every path first loses its trailing separators.
 */
#include "tests/support/host_links.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace testing_support {
namespace {

using UnixNameFn = char*(CDECL*)(const wchar_t*);
using DosNameFn = wchar_t*(CDECL*)(const char*);

// Looks up a kernel32 export by name and returns null when it is absent, which underWine() takes
// to mean plain Windows.
template <typename F>
F wineFunction(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

std::string unixName(const std::wstring& path) {
  // The lookup runs once per process, because the function-local static is initialized once.
  static const UnixNameFn toUnix = wineFunction<UnixNameFn>("wine_get_unix_file_name");
  char* name = toUnix ? toUnix(path.c_str()) : nullptr;
  // An empty result means there is no Unix name. The returned buffer comes from the process heap
  // and is freed only after it has been copied.
  if (!name) return std::string();
  std::string result(name);
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Starts a Unix program; each argument is quoted (a path may hold blanks, never a quote). Wine gives
// no usable process handle for it: callers wait for its effect instead.
bool startUnix(const char* program, const std::vector<std::string>& arguments) {
  static const DosNameFn toDos = wineFunction<DosNameFn>("wine_get_dos_file_name");
  wchar_t* dosProgram = toDos ? toDos(program) : nullptr;
  if (!dosProgram) return false;
  std::wstring image(dosProgram);
  HeapFree(GetProcessHeap(), 0, dosProgram);
  // The image to run is CreateProcessW's first argument, so the command line's first word only
  // becomes the started program's argv[0].
  std::wstring command = L"x";
  for (const std::string& argument : arguments) {
    const std::wstring wide(argument.begin(), argument.end());  // Unix paths here are ASCII
    // Arguments starting with '-' pass bare and all others are quoted. For example, {"-s", "/tmp/a
    // b"} gives x -s "/tmp/a b".
    command += argument[0] == '-' ? L" " + wide : L" \"" + wide + L"\"";
  }
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
  if (!CreateProcessW(image.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Both handles are closed at once because nothing waits on the process.
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  return true;
}

bool waitForPresence(const std::wstring& path, bool present) {
  // Polls up to 1000 times with 10 ms between tries, about ten seconds, for the path to exist
  // (present) or to be gone (!present).
  for (int i = 0; i < 1000; ++i) {
    if ((GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    Sleep(10);
  }
  return false;
}

bool underWine() { return wineFunction<UnixNameFn>("wine_get_unix_file_name") != nullptr; }

std::wstring withoutSlash(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// Whether the folder's access, as the system reports it, lets this process's user add a file.
bool userMayAddFile(const std::wstring& folder) {
  HANDLE token = nullptr, own = nullptr;
  // Any failure to get a token, the folder's security or an access result answers true (may add).
  // makeUnwritableForTheUser then reports false instead of success.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &own)) return true;
  // AccessCheck needs an impersonation token, so the primary token is duplicated at identification
  // level.
  const bool duplicated = DuplicateToken(own, SecurityIdentification, &token) != FALSE;
  CloseHandle(own);
  if (!duplicated) return true;
  PSECURITY_DESCRIPTOR sd = nullptr;
  BOOL status = TRUE;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, nullptr, nullptr, &sd) == ERROR_SUCCESS) {
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges;
    DWORD size = sizeof(privileges), granted = 0;
    if (!AccessCheck(sd, token, FILE_ADD_FILE, &mapping, &privileges, &size, &granted, &status)) status = TRUE;
    LocalFree(sd);
  }
  CloseHandle(token);
  return status != FALSE;
}

}  // namespace

bool makeLink(const std::wstring& link, const std::wstring& target, bool targetIsFolder) {
  const std::wstring from = withoutSlash(link), to = withoutSlash(target);
  if (underWine()) {
    const std::string unixLink = unixName(from), unixTarget = unixName(to);
    // Fails when either path has no Unix name, when ln cannot be started, or when the link does
    // not appear within about ten seconds.
    return !unixLink.empty() && !unixTarget.empty() && startUnix("/bin/ln", {"-s", unixTarget, unixLink}) &&
           waitForPresence(from, true);
  }
  const DWORD flags = (targetIsFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2 /* ALLOW_UNPRIVILEGED_CREATE */;
  return CreateSymbolicLinkW(from.c_str(), to.c_str(), flags) != FALSE;
}

bool makeUnwritableForTheUser(const std::wstring& folder) {
  const std::wstring path = withoutSlash(folder);
  if (underWine()) {
    const std::string name = unixName(path);
    if (name.empty() || !startUnix("/bin/chmod", {"a-w", name})) return false;
    // chmod gives no handle to wait on: its effect is the access Wine reports.
    for (int i = 0; i < 1000 && userMayAddFile(path); ++i) Sleep(10);
    // The last check decides the result: if the reported access never changed within about ten
    // seconds, the result is false.
    return !userMayAddFile(path);
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Replaces the folder's DACL with a fixed protected one, so entries inherited from the parent no
  // longer grant the user writing.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &sd, nullptr))
    return false;
  const bool done = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd) != FALSE;
  LocalFree(sd);
  return done;
}

void makeWritableForTheUser(const std::wstring& folder) {
  const std::wstring path = withoutSlash(folder);
  if (underWine()) {
    const std::string name = unixName(path);
    if (!name.empty() && startUnix("/bin/chmod", {"u+w", name}))
      for (int i = 0; i < 1000 && !userMayAddFile(path); ++i) Sleep(10);
    return;
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The DACL that was there before is not restored. A fixed one is set in its place, and any
  // failure is ignored.
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &sd, nullptr)) {
    SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
  }
}

void removeLink(const std::wstring& link, bool targetIsFolder) {
  const std::wstring path = withoutSlash(link);
  if (underWine()) {
    const std::string name = unixName(path);
    // A link whose target is gone looks absent already; then the wait ends at once.
    if (!name.empty() && startUnix("/bin/rm", {"-f", name})) waitForPresence(path, false);
  } else if (targetIsFolder) {
    // RemoveDirectoryW on a symbolic link to a folder removes the link and leaves the target
    // folder and its contents alone.
    RemoveDirectoryW(path.c_str());
  } else {
    DeleteFileW(path.c_str());
  }
}

}  // namespace testing_support
