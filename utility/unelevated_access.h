// Whether the user, without this process's administrator rights, could add files or folders to a
// folder. The per-user folders this process writes into (the roaming folder with the log, the desktop
// with shortcuts) are found through the user's registry, which any program of the user can change:
// pointed at a folder only administrators can write (all users' Startup folder, the system folder),
// they would have this process put files there for the user. Such a folder is refused. Any thread.
#pragma once
#include <windows.h>

#include <string>

namespace utility {
namespace unelevated {

// True when `token` (an impersonation or identification token) is granted all of `access` (file or
// folder rights) by `descriptor` (with owner, group and DACL). False when it is not or the check fails.
bool grants(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD access);

// True when the unelevated form of this process's user (the linked token of an elevated process) is
// granted `access` (FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY) on `folder`, or when this process has no
// more rights than its user (not elevated, or no split token: XP, User Account Control off). False,
// with `why` set for the log, when it is not or when that cannot be told.
bool userMayAdd(const std::wstring& folder, DWORD access, std::wstring& why);

}  // namespace unelevated
}  // namespace utility
