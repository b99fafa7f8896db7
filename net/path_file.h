// A download's file named by a path, in a folder a user may change (a game package beside the
// emulator, an icon, the channel's files): opened through the link-safe helper, so that a link,
// junction or mount point planted there is refused instead of written through, and an existing file is
// emptied only after its checks. One transfer at a time, on its thread.
#pragma once
#include <string>

#include "common/handles.h"
#include "net/download_file.h"

namespace net {

class PathFile final : public IDownloadFile {
 public:
  explicit PathFile(std::wstring path) : path_(std::move(path)) {}
  PathFile(const PathFile&) = delete;
  PathFile& operator=(const PathFile&) = delete;

  bool open(int64_t& held) override;
  bool restart(int64_t kept) override;
  bool append(const char* data, size_t size) override;
  void close() override { file_.reset(); }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  common::ScopedFile file_;
};

}  // namespace net
