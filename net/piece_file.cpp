/*
 * Positional reads, writes and truncation on a Windows file handle, behind HandlePieceFile: each
 * call names its own offset and runs in chunks, so threads can work on disjoint ranges of one
 * handle at once.
 */
#include "net/piece_file.h"

#include <algorithm>

namespace net {

namespace {

// Splits the 64-bit offset into its low and high 32 bits; 5 GiB (0x140000000) gives OffsetHigh 1
// and Offset 0x40000000.
OVERLAPPED at(int64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return o;
}

// Each call names its own offset (the handle's file position is not used), so connections write at
// once without sharing a position.
constexpr size_t kMaxCall = 1u << 30;

}  // namespace

bool writeAtOffset(HANDLE file, int64_t offset, const char* data, size_t size) {
  while (size > 0) {
    const DWORD count = static_cast<DWORD>(std::min(size, kMaxCall));
    OVERLAPPED o = at(offset);
    DWORD written = 0;
    // A short write counts as failure; bytes of earlier chunks stay written.
    if (!WriteFile(file, data, count, &written, &o) || written != count) return false;
    offset += count;
    data += count;
    size -= count;
  }
  return true;
}

bool readAtOffset(HANDLE file, int64_t offset, char* data, size_t size) {
  while (size > 0) {
    const DWORD count = static_cast<DWORD>(std::min(size, kMaxCall));
    OVERLAPPED o = at(offset);
    DWORD read = 0;
    if (!ReadFile(file, data, count, &read, &o) || read != count) return false;
    offset += count;
    data += count;
    size -= count;
  }
  return true;
}

bool truncateFile(HANDLE file, int64_t size) {
  LARGE_INTEGER to;
  to.QuadPart = size;
  // Moves the handle's position to `size` and ends the file there; writeAtOffset and readAtOffset
  // never use that position.
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

}  // namespace net
