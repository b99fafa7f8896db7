// The shared folders of all users (the common application data folder, the public profile) as the
// system records them, never as this process's environment has them; and the user's own folders
// without the shell's help (see userFolder). Windows keeps them in its list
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

// The user's folder `name` ("AppData", "Desktop") as the user's registry records it (HKCU's "User Shell
// Folders", variables expanded), read here rather than asked of the shell: the shell records every
// user folder it looks up under HKCU's "...\Explorer\Shell Folders", in the name of the process that
// asks, and a user can make that key a registry link to a key of the machine's (HKLM's Run key, whose
// values run for everyone who logs on); an elevated lookup would then write the folder's path there.
// Where the value is missing, `belowProfile` in the user's profile folder. No trailing separator; empty
// when neither can be had. The folder is the user's choice either way and gets the checks of one.
std::wstring userFolder(const wchar_t* name, const wchar_t* belowProfile);

// Whether the shell may look up the user's folders now (the folder dialog does, for every folder it
// shows): the key it records them under ("...\Explorer\Shell Folders") and every key above it are the
// user's own, no registry link among them. False with `why` for the log. (A user's program could still
// plant one right after; only a lookup that needs no shell avoids that.)
bool shellMayRecordFolders(std::wstring& why);

}  // namespace systemfolders
}  // namespace utility
