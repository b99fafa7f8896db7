// Files this program ships inside an archive resource, known by name, size and MD5 at build time,
// and the check whether a folder still holds exactly those bytes. Any thread.
#pragma once
#include <cstddef>
#include <string>

namespace resources {

struct ShippedFile {
  const wchar_t* name;  // file name inside the folder
  unsigned size;        // bytes
  const char* md5;      // 32 lower-case hexadecimal digits
};

// The shipped files of one archive; empty when none are known (then nothing is ever taken as kept).
struct ShippedFiles {
  const ShippedFile* files = nullptr;
  size_t count = 0;
};

template <size_t N>
ShippedFiles shippedFiles(const ShippedFile (&files)[N]) {
  return ShippedFiles{files, N};
}

// True when `folder` (with a trailing "\") holds every file of `shipped` with its exact size and MD5.
// The folder is writable by the user, so only a strong digest of the whole content counts: a file of
// the right size with other bytes, a missing or unreadable one, or an empty list all give false.
bool folderHoldsShippedFiles(const std::wstring& folder, const ShippedFiles& shipped);

}  // namespace resources
