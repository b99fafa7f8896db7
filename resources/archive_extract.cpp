// 7z extraction on the LZMA SDK: a look-ahead stream over a memory buffer, one loop over the
// archive's entries, and the CRC-32 check of every unpacked file.
#include "resources/archive_extract.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

namespace resources {
namespace {

// The SDK's allocator hooks: a zero-byte request yields null rather than calling malloc(0), and
// both ignore the ISzAllocPtr argument.
void* allocBlock(ISzAllocPtr, size_t size) { return size ? std::malloc(size) : nullptr; }
void freeBlock(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kAlloc = {allocBlock, freeBlock};

// ILookInStream over a buffer: Look hands out pointers into the buffer, reads past the end fail.
struct MemoryLookStream {
  ILookInStream vt;  // first member: the SDK passes &vt back to us
  const Byte* data;
  size_t size;
  size_t pos;
};

MemoryLookStream* self(ILookInStreamPtr p) {
  return reinterpret_cast<MemoryLookStream*>(const_cast<ILookInStream*>(p));
}

// Shortens *size to what is left, so at the end of the buffer it reports zero bytes with SZ_OK;
// the position does not move here, and Skip or Read advance it.
SRes memLook(ILookInStreamPtr p, const void** buf, size_t* size) {
  MemoryLookStream* s = self(p);
  size_t left = s->size - s->pos;
  if (*size > left) *size = left;
  *buf = s->data + s->pos;
  return SZ_OK;
}

SRes memSkip(ILookInStreamPtr p, size_t offset) {
  MemoryLookStream* s = self(p);
  // The remaining count s->size - s->pos cannot underflow because pos never passes size, and a
  // skip beyond the end fails instead of being clamped.
  if (offset > s->size - s->pos) return SZ_ERROR_INPUT_EOF;
  s->pos += offset;
  return SZ_OK;
}

// A read at the end of the buffer returns SZ_OK with *size set to 0.
SRes memRead(ILookInStreamPtr p, void* buf, size_t* size) {
  MemoryLookStream* s = self(p);
  size_t left = s->size - s->pos;
  if (*size > left) *size = left;
  if (*size) std::memcpy(buf, s->data + s->pos, *size);
  s->pos += *size;
  return SZ_OK;
}

// Relative to the start, the current position or the end; e.g. with size 1000 and pos 200,
// SZ_SEEK_CUR with -300 gives -100 and fails, while SZ_SEEK_END with 0 lands on 1000, the valid
// end position.
SRes memSeek(ILookInStreamPtr p, Int64* pos, ESzSeek origin) {
  MemoryLookStream* s = self(p);
  Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? static_cast<Int64>(s->pos)
                                                                 : static_cast<Int64>(s->size);
  Int64 target = base + *pos;
  if (target < 0 || target > static_cast<Int64>(s->size)) return SZ_ERROR_INPUT_EOF;
  s->pos = static_cast<size_t>(target);
  *pos = target;
  return SZ_OK;
}

// CrcCalc needs the table that CrcGenerateTable fills; call_once builds it a single time even when
// several threads extract at once.
void ensureCrcTable() {
  static std::once_flag once;
  std::call_once(once, [] { CrcGenerateTable(); });
}

// The SDK counts the name with its terminating zero, so len - 1 characters are kept; a zero length
// yields an empty name, which isSafeEntryName then refuses.
std::wstring entryName(const CSzArEx* db, UInt32 index) {
  size_t len = SzArEx_GetFileNameUtf16(db, index, nullptr);
  std::vector<UInt16> buffer(len + 1, 0);
  SzArEx_GetFileNameUtf16(db, index, buffer.data());
  return std::wstring(buffer.begin(), buffer.begin() + (len ? len - 1 : 0));
}

// Rejects names that would leave the target folder ("..", absolute paths, drive letters).
bool isSafeEntryName(const std::wstring& name) {
  // Only a leading slash or backslash, or any colon, is checked here; the loop then splits on both
  // separators and refuses a segment that is exactly "..", so "a/../b" fails while "a/..b" passes.
  if (name.empty() || name[0] == L'/' || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = name.size();
    if (name.compare(start, end - start, L"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Receives one decoded file; returns 0 or a layer error.
using EntryHandler = std::function<int(UInt32 index, const std::wstring& name, bool isDir,
                                       const Byte* bytes, size_t length)>;

// `only`, when not empty, names the one file to decode: the blocks of the others are never decoded,
// and the walk ends with it.
int walkArchive(const void* data, unsigned size, const EntryHandler& handler,
                const std::wstring& only = std::wstring()) {
  // Null or empty input is refused before the SDK sees it.
  if (!data || size == 0) return kArchiveNotAnArchive;
  ensureCrcTable();
  MemoryLookStream stream;
  stream.vt.Look = memLook;
  stream.vt.Skip = memSkip;
  stream.vt.Read = memRead;
  stream.vt.Seek = memSeek;
  stream.data = static_cast<const Byte*>(data);
  stream.size = size;
  stream.pos = 0;

  CSzArEx db;
  SzArEx_Init(&db);
  SRes res = SzArEx_Open(&db, &stream.vt, &kAlloc, &kAlloc);
  int layerError = 0;
  // No block has been decoded yet; SzArEx_Extract keeps the last block in outBuffer and reuses it
  // while later entries come from the same block, so the buffer is freed once, after the loop.
  UInt32 blockIndex = 0xFFFFFFFF;
  Byte* outBuffer = nullptr;
  size_t outBufferSize = 0;
  for (UInt32 i = 0; res == SZ_OK && layerError == 0 && i < db.NumFiles; ++i) {
    std::wstring name = entryName(&db, i);
    bool isDir = SzArEx_IsDir(&db, i);
    // This check comes before the `only` filter, so one unsafe name anywhere fails even a
    // single-file extraction, and entries before it have already reached the handler.
    if (!isSafeEntryName(name)) {
      layerError = kArchiveCannotCreateFile;
      break;
    }
    if (!only.empty() && (isDir || name != only)) continue;
    if (isDir) {
      layerError = handler(i, name, true, nullptr, 0);
      continue;
    }
    size_t offset = 0, processed = 0;
    // Empty files are not decoded; they reach the handler with a length of zero.
    if (SzArEx_GetFileSize(&db, i) != 0) {
      res = SzArEx_Extract(&db, &stream.vt, i, &blockIndex, &outBuffer, &outBufferSize, &offset, &processed,
                           &kAlloc, &kAlloc);
      if (res != SZ_OK) break;
    }
    const Byte* bytes = outBuffer ? outBuffer + offset : nullptr;
    // Entries without a stored CRC are passed on unchecked.
    if (SzBitWithVals_Check(&db.CRCs, i) && CrcCalc(bytes, processed) != db.CRCs.Vals[i]) {
      layerError = kArchiveCrcError;
      break;
    }
    layerError = handler(i, name, false, bytes, processed);
    // With `only`, the first match ends the walk, so a second entry of the same name is never
    // reached.
    if (!only.empty()) break;
  }
  std::free(outBuffer);
  SzArEx_Free(&db, &kAlloc);
  // A layer error (name, CRC or handler) takes precedence over the SDK result, which maps to 0
  // when the archive opened and every decode succeeded.
  if (layerError) return layerError;
  return mapSdkResult(res);
}

}  // namespace

// Any code not listed here becomes kArchiveOtherError.
int mapSdkResult(int sdkResult) {
  switch (sdkResult) {
    case SZ_OK: return kArchiveOk;
    case SZ_ERROR_DATA: return 1001;
    case SZ_ERROR_MEM: return 1002;
    case SZ_ERROR_UNSUPPORTED: return 1003;
    case SZ_ERROR_PARAM: return 1004;
    case SZ_ERROR_CRC: return 1005;
    case SZ_ERROR_INPUT_EOF: return 1006;
    case SZ_ERROR_OUTPUT_EOF: return 1007;
    case SZ_ERROR_READ: return 1008;
    case SZ_ERROR_WRITE: return 1009;
    case SZ_ERROR_PROGRESS: return 1010;
    case SZ_ERROR_FAIL: return 1011;
    case SZ_ERROR_THREAD: return 1012;
    case SZ_ERROR_ARCHIVE: return 1013;
    case SZ_ERROR_NO_ARCHIVE: return 1014;
    default: return kArchiveOtherError;
  }
}

int extractArchiveToMemory(const void* data, unsigned size, const ArchiveFileSink& onFile) {
  return walkArchive(data, size, [&](UInt32, const std::wstring& name, bool isDir, const Byte* bytes,
                                     size_t length) -> int {
    // Directories and empty files are skipped, and the handler always returns 0, so only the SDK,
    // a CRC mismatch or an unsafe name end the walk early; with no onFile the archive is still
    // decoded and checked.
    if (isDir || length == 0) return 0;
    if (onFile) onFile(name, bytes, length);
    return 0;
  });
}

int extractFileToMemory(const void* data, unsigned size, const std::wstring& name, const ArchiveFileSink& onFile) {
  // Without this, an empty name would reach walkArchive as "no filter" and decode every file of
  // the archive.
  if (name.empty()) return kArchiveOk;
  return walkArchive(
      data, size,
      [&](UInt32, const std::wstring& path, bool, const Byte* bytes, size_t length) -> int {
        if (length != 0 && onFile) onFile(path, bytes, length);
        return 0;
      },
      name);
}

}  // namespace resources
