// The shared folders of all users (the common application data folder, the public profile) as the
// system records them, never as this process's environment has them. Windows keeps them in its list
// of profiles as "%SystemDrive%\ProgramData" and "%SystemDrive%\Users\Public"; the shell expands such
// text in the calling process's environment, and this process's environment comes from the user's
// registry (HKCU\Environment can set SystemDrive, ProgramData or ALLUSERSPROFILE): the folder the
// elevated process downloads the package into, and the folders the package is told, would be the
// user's choice. So the value is read here and only the system's own folders are put in for its
// variables. Any thread.
#pragma once
#include <string>

namespace utility {
namespace systemfolders {

// `value` with "%SystemDrive%" (the drive of `windowsFolder`, "C:") and "%SystemRoot%" or "%windir%"
// (`windowsFolder` itself) put in, without regard to case. Empty when it names any other variable,
// when `windowsFolder` is no full path of a drive, or when the result is no full path.
std::wstring expandSystemVariables(const std::wstring& value, const std::wstring& windowsFolder);

// "ProgramData" of HKLM's list of profiles, expanded so: the common application data folder
// ("C:\ProgramData", no trailing separator). Where the list has no such value (Windows XP, where
// nothing runs elevated) the shell's folder; empty when neither can be had.
std::wstring commonAppData();
// The same for "Public" (the public profile, "C:\Users\Public"); where the list has no such value, the
// folder above the shell's shared documents.
std::wstring publicProfile();

}  // namespace systemfolders
}  // namespace utility
