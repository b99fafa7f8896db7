// Reads the emulator's recorded install folder from the registry. UI thread (any thread is safe).
#pragma once
#include <string>

namespace install_path {

// "InstallDir" of HKEY_CURRENT_USER\key (the key is created when missing, so it exists afterwards);
// empty when the key cannot be opened or the value is missing or too long.
std::wstring readInstallDir(const std::wstring& key);

}  // namespace install_path
