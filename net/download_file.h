// The file a download writes its answer into, as the transports see it: what it holds before the
// request (a resumed request asks for the rest), where an accepted answer continues it, and each block
// in turn at its running end. The transports open nothing by path themselves: a file in a folder users
// can write goes through the link-safe helper (net/path_file.h), and the installer package is one file
// in a folder only administrators can write (model/package_file.h). Called on the transfer's thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace net {

class IDownloadFile {
 public:
  // Before the request: the file is opened (made when missing) and `held` says how many bytes it holds.
  // False: it cannot be written, and the transfer fails before any request.
  virtual bool open(int64_t& held) = 0;
  // An answer was accepted: the file goes on after its first `kept` bytes (at most what it holds; 0: it
  // starts anew and holds nothing). False ends the transfer as failed, with the system's last error.
  virtual bool restart(int64_t kept) = 0;
  // `size` bytes, written after everything before. False ends the transfer as failed.
  virtual bool append(const char* data, size_t size) = 0;
  // The transfer is over, whatever its outcome.
  virtual void close() = 0;

 protected:
  ~IDownloadFile() = default;
};

}  // namespace net
