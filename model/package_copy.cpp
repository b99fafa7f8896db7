#include "model/package_copy.h"

#include <vector>

#include "common/log.h"
#include "utility/stop_token.h"

namespace {

const DWORD kReadBlock = 1 << 20;

}  // namespace

bool PackageCopy::fail(const char* fn, DWORD error) {
  error_ = error != 0 ? error : ERROR_WRITE_FAULT;
  out_.reset();
  common::log(fn, __LINE__, L"package copy stopped after %lld bytes, error = %u", static_cast<long long>(size_),
              static_cast<unsigned>(error_));
  return false;
}

bool PackageCopy::write(const char* data, size_t size) {
  DWORD written = 0;
  if (!WriteFile(out_.get(), data, static_cast<DWORD>(size), &written, nullptr) || written != size)
    return fail("PackageCopy::write", GetLastError());
  md5_.update(data, size);
  size_ += static_cast<int64_t>(size);
  return true;
}

void PackageCopy::reset() {
  out_.reset();
  md5_ = common::Md5();
  size_ = 0;
  error_ = 0;
}

bool PackageCopy::begin(HANDLE file, int64_t kept) {
  reset();
  if (!folder_.created() && !folder_.create()) return fail("PackageCopy::begin", GetLastError());
  // Made new rather than replaced (CREATE_ALWAYS): Wine empties a replaced file by truncating it, and on
  // Linux's ext4 the close of a file truncated once pushes all its data to the disk, which held up the
  // end of a 256 MiB download and kept the disk writing while the package was checked. The folder is
  // ours alone, so an earlier copy in it (a route or an answer that started again) is simply removed.
  const std::wstring path = folder_.path() + fileName_;
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    return fail("PackageCopy::begin", GetLastError());
  out_.reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out_) return fail("PackageCopy::begin", GetLastError());
  if (kept <= 0) return true;

  // The kept part is read through the download's own handle at explicit offsets; its position (where
  // the next block goes) is put back afterwards.
  LARGE_INTEGER zero = {}, position = {};
  if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return fail("PackageCopy::begin", GetLastError());
  std::vector<char> buffer(static_cast<size_t>(kept < kReadBlock ? kept : kReadBlock));
  bool ok = true;
  for (int64_t offset = 0; ok && offset < kept;) {
    // A resumed part of a gigabyte takes a while: a stopping worker does not read it to the end.
    if (utility::currentThreadStopRequested()) {
      ok = fail("PackageCopy::begin", ERROR_OPERATION_ABORTED);
      break;
    }
    const int64_t left = kept - offset;
    const DWORD want = left < kReadBlock ? static_cast<DWORD>(left) : kReadBlock;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), want, &got, &at) || got != want) {
      ok = fail("PackageCopy::begin", GetLastError() != 0 ? GetLastError() : ERROR_HANDLE_EOF);
      break;
    }
    ok = write(buffer.data(), got);
    offset += got;
  }
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ok) return fail("PackageCopy::begin", GetLastError());
  return ok;
}

bool PackageCopy::append(const char* data, size_t size) {
  if (!out_) return false;  // stopped earlier: the transfer ends as failed
  return write(data, size);
}

std::unique_ptr<PackageToRun> PackageCopy::finish(int64_t expectedSize) {
  const char* const fn = "PackageCopy::finish";
  if (!out_ || size_ != expectedSize) {
    if (error_ == 0) error_ = ERROR_INVALID_DATA;
    VLOG(fn, L"package copy holds %lld bytes, the download %lld; error = %u", static_cast<long long>(size_),
         static_cast<long long>(expectedSize), static_cast<unsigned>(error_));
    out_.reset();
    return nullptr;
  }
  // A written file's close can fail (the last data reaching the disk).
  if (!out_.close()) {
    fail(fn, GetLastError());
    return nullptr;
  }
  return std::unique_ptr<PackageToRun>(new PackageToRun(std::move(folder_), fileName_));
}
