// Path and file helpers over the Win32 file API. Any thread. Paths are UTF-16.
#pragma once
#include <cstdint>
#include <string>

namespace utility {
namespace ufile {

bool fileExists(const std::wstring& path);
bool getFileSize(const std::wstring& path, int64_t& size);
// Creates every missing level; an existing folder counts as success. Like the two below, it never
// follows a link, junction or mount point in place of the folder, the file or a folder above them.
bool makeDir(const std::wstring& path);
// Renames on the same volume; MOVEFILE_REPLACE_EXISTING is the only flag that counts.
bool moveFile(const std::wstring& from, const std::wstring& to, unsigned flags);
bool removeFile(const std::wstring& path);
// The last path component (after "\", or "/" when there is no "\"); empty when there is no separator.
std::wstring fileNameOf(const std::wstring& path, bool keepExtension);
// The folder of a path with its trailing separator, or empty.
std::wstring parentDirOf(const std::wstring& path);
// The folder of the running executable, with a trailing "\".
std::wstring moduleDir();
// The roaming application-data folder, without a trailing separator, as the user's registry records it
// (read without the shell, which would record it under a key the user may have linked elsewhere).
std::wstring appDataDir();
// The per-user data folder "<appData>\vtdownloader_en\", made when missing; empty when it cannot be,
// or when the user could not make it (or, when it exists, add files to it) without administrator rights.
std::wstring makeDataDir(const std::wstring& appData);

}  // namespace ufile
}  // namespace utility
