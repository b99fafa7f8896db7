// The log file as the log's writer thread uses it: lines are appended, never written at a position,
// so two processes that share the log (a second start, the emulator's own tools) never overwrite each
// other's lines; an over-grown log is cut by writing its newest part to a new file that replaces the
// old one, so a crash during the cut leaves the old log or the new one, never a mangled one.
// One thread (the writer); several processes may hold the same log.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "common/handles.h"

namespace common {

class LogFile {
 public:
  static constexpr uint64_t kTrimThreshold = 52428800;  // 50 MiB
  static constexpr uint64_t kTrimKeep = 2097152;        // 2 MiB

  // Opens (or creates) the log through the link-safe helper; a file that starts with the UTF-16
  // byte-order mark (written by an old version) is replaced by an empty one. False when the log cannot
  // be had (a link in its place, no folder): appends then do nothing.
  bool open(const std::wstring& path);
  bool isOpen() const { return static_cast<bool>(file_); }

  // Appends `bytes` at the end of the file as it is at that moment. A log that another process has
  // replaced meanwhile (its trim) is opened again first. Once the file has reached kTrimThreshold it is
  // cut to its newest kTrimKeep bytes. False when nothing could be written.
  bool append(const std::string& bytes);

 private:
  bool reopen();

  std::wstring path_;
  ScopedFile file_;
  // A cut that could not replace the file (another process held it in a way that forbids it) is tried
  // again only once the log has grown by kTrimKeep more.
  uint64_t nextTrimAt_ = kTrimThreshold;
};

}  // namespace common
