// The file a download in pieces writes: bytes at their offsets by several connections at once, read
// back where the hash catches up with pieces written ahead of the contiguous prefix, cut back when
// the download starts again or drops what lies beyond that prefix; and its hash, shown the file's
// bytes in order as the prefix grows. writeAt and readAt: any connection thread, at the same time for
// disjoint ranges. truncate: while nothing writes. hashFrom and hashNext: one thread at a time.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace net {

class IPieceFile {
 public:
  virtual bool writeAt(int64_t offset, const char* data, size_t size) = 0;
  virtual bool readAt(int64_t offset, char* data, size_t size) = 0;
  // The file ends at `size` (0: it starts anew).
  virtual bool truncate(int64_t size) = 0;
  // Whether the file keeps a hash of its bytes (else hashFrom and hashNext are never called).
  virtual bool hashes() const = 0;
  // The hash starts again from the file's first `kept` bytes, read from the file; nothing beyond.
  virtual bool hashFrom(int64_t kept) = 0;
  // The next `size` bytes of the file, in order after what the hash holds, already written.
  virtual bool hashNext(const char* data, size_t size) = 0;

 protected:
  ~IPieceFile() = default;
};

// Writes at offsets through an open file handle (read and write access) that the caller owns and keeps
// open; keeps no hash. Any thread.
bool writeAtOffset(HANDLE file, int64_t offset, const char* data, size_t size);
bool readAtOffset(HANDLE file, int64_t offset, char* data, size_t size);
bool truncateFile(HANDLE file, int64_t size);

class HandlePieceFile : public IPieceFile {
 public:
  explicit HandlePieceFile(HANDLE file) : file_(file) {}
  bool writeAt(int64_t offset, const char* data, size_t size) override { return writeAtOffset(file_, offset, data, size); }
  bool readAt(int64_t offset, char* data, size_t size) override { return readAtOffset(file_, offset, data, size); }
  bool truncate(int64_t size) override { return truncateFile(file_, size); }
  bool hashes() const override { return false; }
  bool hashFrom(int64_t) override { return true; }
  bool hashNext(const char*, size_t) override { return true; }

 protected:
  HANDLE file_;
};

}  // namespace net
