/*
 * Checks that a folder still holds the shipped files byte for byte: each file is opened and its
 * size compared first, and only then is its content hashed with MD5 and matched against the stored
 * digest; the first mismatch ends the check.
 */
#include "resources/shipped_files.h"

#include <windows.h>

#include <vector>

#include "common/handles.h"
#include "common/md5.h"

namespace resources {
namespace {

bool fileHasContent(const std::wstring& path, const ShippedFile& expected) {
  // With read sharing only, the open fails while another handle has the file open for writing, and
  // no writer can open it during the hash.
  common::ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart != static_cast<LONGLONG>(expected.size)) return false;
  common::Md5 md5;
  std::vector<char> buffer(64 * 1024);
  unsigned left = expected.size;
  while (left > 0) {
    // Exactly expected.size bytes are hashed in 64 KiB chunks; e.g. 150000 bytes are read as
    // 65536, 65536 and 18928, and any short read fails.
    DWORD chunk = left < buffer.size() ? left : static_cast<DWORD>(buffer.size());
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer.data(), chunk, &read, nullptr) || read != chunk) return false;
    md5.update(buffer.data(), read);
    left -= read;
  }
  return md5.hexDigest() == expected.md5;
}

}  // namespace

bool folderHoldsShippedFiles(const std::wstring& folder, const ShippedFiles& shipped) {
  if (shipped.count == 0) return false;
  for (size_t i = 0; i < shipped.count; ++i) {
    if (!fileHasContent(folder + shipped.files[i].name, shipped.files[i])) return false;
  }
  return true;
}

}  // namespace resources
