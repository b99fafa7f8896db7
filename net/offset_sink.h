// Where a download in pieces puts its bytes: a file written at offsets by several connections at
// once, read back where the hash catches up with pieces written ahead of it, and cut back when the
// download starts again. writeAt and readAt: any thread, at the same time for disjoint ranges;
// resize: while nothing is written.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace net {

class IOffsetSink {
 public:
  virtual bool writeAt(int64_t offset, const char* data, size_t size) = 0;
  virtual bool readAt(int64_t offset, char* data, size_t size) = 0;
  // The file ends at `size` (cut or extended).
  virtual bool resize(int64_t size) = 0;
  // The file's handle, open for reading (the file tap reads the bytes it keeps through it).
  virtual HANDLE handle() const = 0;

 protected:
  ~IOffsetSink() = default;
};

// The sink over an open file handle (read and write access) that the caller owns and keeps open.
class HandleOffsetSink final : public IOffsetSink {
 public:
  explicit HandleOffsetSink(HANDLE file) : file_(file) {}
  bool writeAt(int64_t offset, const char* data, size_t size) override;
  bool readAt(int64_t offset, char* data, size_t size) override;
  bool resize(int64_t size) override;
  HANDLE handle() const override { return file_; }

 private:
  HANDLE file_;
};

}  // namespace net
