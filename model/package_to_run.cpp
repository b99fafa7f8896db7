#include "model/package_to_run.h"

#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "utility/stop_token.h"
#include "utility/ufile.h"

PackageToRun::PackageToRun(utility::ProtectedFolder folder, const std::wstring& fileName)
    : folder_(std::move(folder)), path_(folder_.path() + fileName) {}

std::unique_ptr<PackageToRun> PackageToRun::copyOf(const std::wstring& source, DWORD& error) {
  const char* const fn = "PackageToRun::copyOf";
  error = 0;
  // Read through our own handle and written into a file made new in the protected folder, which it
  // takes its access from (a copy by the system could carry the source's). The source lies in the
  // install folder: a link planted there is refused, not followed.
  common::ScopedFile in;
  if (common::safefile::openFile(source, GENERIC_READ, FILE_SHARE_READ, common::safefile::Create::kExisting, in) !=
      common::safefile::Outcome::kDone) {
    error = GetLastError();
    VLOG(fn, L"package cannot be opened: %s, error = %u", source.c_str(), static_cast<unsigned>(error));
    return nullptr;
  }
  utility::ProtectedFolder folder;
  if (!folder.create()) {
    error = GetLastError();
    return nullptr;
  }
  const std::wstring name = utility::ufile::fileNameOf(source, true);
  common::ScopedFile out(CreateFileW((folder.path() + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  bool copied = static_cast<bool>(out);
  std::vector<char> buffer(copied ? 1 << 20 : 0);
  while (copied) {
    if (utility::currentThreadStopRequested()) {  // the install task is stopping: no copy, no check
      SetLastError(ERROR_OPERATION_ABORTED);
      copied = false;
      break;
    }
    DWORD got = 0, written = 0;
    copied = ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != FALSE;
    if (!copied || got == 0) break;
    copied = WriteFile(out.get(), buffer.data(), got, &written, nullptr) && written == got;
  }
  // A written file's close can fail (the last data reaching the disk).
  if (copied) copied = out.close();
  if (!copied) {
    error = GetLastError();
    VLOG(fn, L"package not copied into %s, error = %u", folder.path().c_str(), static_cast<unsigned>(error));
    if (error == 0) error = ERROR_WRITE_FAULT;
    return nullptr;
  }
  return std::unique_ptr<PackageToRun>(new PackageToRun(std::move(folder), name));
}

utility::authenticode::CheckResult PackageToRun::check(const utility::authenticode::SignerPolicy& policy) {
  return utility::authenticode::lockVerifiedPackage(path_, policy, lock_);
}
