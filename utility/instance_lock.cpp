#include "utility/instance_lock.h"

#include <aclapi.h>
#include <sddl.h>

#include "common/log.h"

namespace utility {
namespace {

const char* const kFn = "utility::InstanceLock::claim";

// Owned by the Administrators group; administrators and the system may use it, nobody else.
const wchar_t kProtectedSddl[] = L"O:BAD:(A;;GA;;;BA)(A;;GA;;;SY)";

std::wstring recordName(const std::wstring& name) { return name + L"-holder"; }

enum class Made {
  kNew,       // made now, by this process
  kInstance,  // existed, made by an instance of this program (owned by Administrators or the system)
  kForeign,   // existed, or the name is taken, by someone else: ignored
  kFailed,    // could not be made for another reason (no protected objects here): none
};

const wchar_t* describe(Made made) {
  return made == Made::kForeign ? L"held by a program that is not elevated: ignored" : L"not made";
}

// Makes the mutex (record false) or the record (true) of `name` with the protected descriptor.
Made make(const std::wstring& name, bool record, common::ScopedHandle& out) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedSddl, SDDL_REVISION_1, &raw, nullptr))
    return Made::kFailed;
  const common::ScopedLocalMemory descriptor(raw);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  common::ScopedHandle handle(record ? CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                                          sizeof(DWORD), recordName(name).c_str())
                                     : CreateMutexW(&attributes, FALSE, name.c_str()));
  const DWORD error = GetLastError();
  if (handle && error != ERROR_ALREADY_EXISTS) {
    out = std::move(handle);
    return Made::kNew;
  }
  if (handle) return ownedByAdministratorsOrSystem(handle.get()) ? Made::kInstance : Made::kForeign;
  // No handle: an object an instance made opens for this elevated process (its descriptor lets
  // administrators in); one that refuses it (access denied), or is of another kind (invalid handle),
  // is someone else's. A process that is no administrator cannot name Administrators as the owner.
  return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ? Made::kForeign : Made::kFailed;
}

}  // namespace

bool ownedByAdministratorsOrSystem(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &raw) !=
      ERROR_SUCCESS)
    return false;
  const common::ScopedLocalMemory descriptor(raw);
  return owner && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid));
}

InstanceLock::Claim InstanceLock::claim(const std::wstring& name) {
  release();
  // The mutex is the lock; the record names its holder and stands in for the lock when someone else
  // took the mutex's name first.
  const Made mutex = make(name, false, mutex_);
  const Made record = make(name, true, record_);
  if (mutex == Made::kInstance || record == Made::kInstance) {
    release();
    return Claim::kHeldByInstance;
  }
  if (mutex == Made::kForeign || mutex == Made::kFailed) VLOG(kFn, L"single-instance mutex %s", describe(mutex));
  if (record == Made::kForeign || record == Made::kFailed) {
    VLOG(kFn, L"single-instance record %s", describe(record));
  } else if (void* view = MapViewOfFile(record_.get(), FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
    *static_cast<DWORD*>(view) = GetCurrentProcessId();
    UnmapViewOfFile(view);
  }
  if (mutex == Made::kFailed && record == Made::kFailed) {
    // No protected objects can be made here (this process is no administrator): the plain mutex of
    // earlier versions, which every program of the user can take as well.
    mutex_.reset(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
      mutex_.reset();
      return Claim::kHeldByInstance;
    }
  }
  return Claim::kTaken;
}

void InstanceLock::release() {
  mutex_.reset();
  record_.reset();
}

HWND InstanceLock::findHolderWindow(const std::wstring& name, const std::wstring& windowClass) {
  DWORD holder = 0;
  // READ_CONTROL: the owner is read through this handle.
  const common::ScopedHandle record(OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, recordName(name).c_str()));
  if (record && ownedByAdministratorsOrSystem(record.get())) {
    if (const void* view = MapViewOfFile(record.get(), FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
      holder = *static_cast<const DWORD*>(view);
      UnmapViewOfFile(view);
    }
  }
  for (HWND window = FindWindowExW(nullptr, nullptr, windowClass.c_str(), nullptr); window;
       window = FindWindowExW(nullptr, window, windowClass.c_str(), nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (holder == 0 || process == holder) return window;
  }
  return nullptr;
}

}  // namespace utility
