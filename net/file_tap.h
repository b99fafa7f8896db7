// What a file download shows of the bytes it puts into its file, besides the file: the part kept from
// an earlier attempt once, when an answer is accepted, then every block once it is written. Lets a
// caller hash the file, or copy it elsewhere, while it is written instead of reading it again after.
// Called on the transfer's thread.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace net {

class IFileTap {
 public:
  // An answer was accepted: the file goes on after its first `kept` bytes (0: it starts anew; an
  // earlier begin's bytes no longer count). `file` is the download's own handle, open for reading;
  // the tap reads the kept bytes through it and leaves its position as it was. False ends the
  // transfer as failed.
  virtual bool begin(HANDLE file, int64_t kept) = 0;
  // `size` bytes were written to the file after everything before. False ends the transfer as failed.
  virtual bool append(const char* data, size_t size) = 0;

 protected:
  ~IFileTap() = default;
};

}  // namespace net
