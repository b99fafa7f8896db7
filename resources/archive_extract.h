// Unpacks 7z archives held in memory (the skin and fonts resources) into memory with the LZMA SDK;
// nothing is written to disk.
// Any thread; no shared state except the SDK's CRC table, built once on first use.
#pragma once
#include <functional>
#include <string>

namespace resources {

// Result codes: 0 on success, 1000-1015 on failure.
enum ArchiveResult {
  kArchiveOk = 0,
  kArchiveOtherError = 1000,  // any decoder failure without a code of its own
  // 1001-1014: the LZMA SDK's SZ_ERROR_* codes 1-12, 16 and 17, in that order.
  kArchiveCrcError = 1005,
  kArchiveInputEof = 1006,
  kArchiveStructureError = 1013,
  kArchiveNotAnArchive = 1014,
  kArchiveCannotCreateFile = 1015,  // an entry whose name would leave its folder
};

// Maps an LZMA SDK result (SRes) to the codes above.
int mapSdkResult(int sdkResult);

// Called once per non-empty file in archive order; `path` uses "/" separators as stored.
using ArchiveFileSink = std::function<void(const std::wstring& path, const unsigned char* bytes, size_t length)>;

// Unpacks every non-empty file into memory and hands it to `onFile` after its CRC-32 check.
int extractArchiveToMemory(const void* data, unsigned size, const ArchiveFileSink& onFile);

// Unpacks the one file `name` (the archive path, "/" separators) the same way; only the block that
// holds it is decoded. `onFile` is not called when the archive has no such non-empty file.
int extractFileToMemory(const void* data, unsigned size, const std::wstring& name, const ArchiveFileSink& onFile);

}  // namespace resources
