// Reads the emulator's recorded install folder from the registry. UI thread (any thread is safe).
#pragma once
#include <string>

namespace install_path {

// "InstallDir" of HKEY_CURRENT_USER\key (the key is created when missing, so it exists afterwards,
// though never through a registry link); empty when the key cannot be opened or the value is missing
// or too long.
std::wstring readInstallDir(const std::wstring& key);

// Whether `folder` holds the emulator's executable, seen through the link-safe helper: the folder is
// no link or mount point and lies where it is said to, and the executable is a file there. False with
// `why` (for the log) otherwise.
bool holdsEmulator(const std::wstring& folder, std::wstring& why);

}  // namespace install_path
