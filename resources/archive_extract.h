// Unpacks 7z archives held in memory (the skin and fonts resources) with the LZMA SDK.
// Any thread; no shared state except the SDK's CRC table, built once on first use.
#pragma once
#include <functional>
#include <string>

namespace resources {

// Result codes: 0 on success, 1000-1016 on failure (see archiveResultName).
enum ArchiveResult {
  kArchiveOk = 0,
  kArchiveOtherError = 1000,  // any decoder failure without a code of its own
  // 1001-1014: the LZMA SDK's SZ_ERROR_* codes 1-12, 16 and 17, in that order.
  kArchiveCrcError = 1005,
  kArchiveInputEof = 1006,
  kArchiveStructureError = 1013,
  kArchiveNotAnArchive = 1014,
  kArchiveCannotCreateFile = 1015,
  kArchiveWriteFailed = 1016,
};

// Maps an LZMA SDK result (SRes) to the codes above.
int mapSdkResult(int sdkResult);

// Unpacks every entry below `folder` (created as needed; a trailing separator is optional).
// Existing files are overwritten; files written before an error stay on disk.
int extractArchiveToFolder(const void* data, unsigned size, const std::wstring& folder);

// Called once per non-empty file in archive order; `path` uses "/" separators as stored.
using ArchiveFileSink = std::function<void(const std::wstring& path, const unsigned char* bytes, size_t length)>;

// Unpacks every non-empty file into memory and hands it to `onFile` after its CRC-32 check.
int extractArchiveToMemory(const void* data, unsigned size, const ArchiveFileSink& onFile);

}  // namespace resources
