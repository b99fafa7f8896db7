// Small RAII owners for every handle kind (kernel objects, files, tokens, registry keys, WinINet,
// CryptoAPI, modules), so every early return closes what it opened. libcurl's owners live beside the
// libcurl transport and use the same template. Any thread; not copyable, movable.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <wincrypt.h>
#include <wininet.h>

#include <utility>

namespace common {

template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;
  UniqueHandle() = default;
  explicit UniqueHandle(Type h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Type get() const { return h_; }
  explicit operator bool() const { return Traits::valid(h_); }
  Type release() { return std::exchange(h_, Traits::invalid()); }
  void reset(Type h = Traits::invalid()) {
    if (Traits::valid(h_)) Traits::close(h_);
    h_ = h;
  }
  // Closes now and says whether the close succeeded (a written file's close can fail).
  bool close() {
    if (!Traits::valid(h_)) return false;
    return Traits::close(release());
  }
  Type* receive() {
    reset();
    return &h_;
  }

 private:
  Type h_ = Traits::invalid();
};

struct KernelHandleTraits {  // CreateEvent, OpenProcess, CreateThread, CreateMutex ...
  using Type = HANDLE;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static bool close(Type h) { return CloseHandle(h) != FALSE; }
};
struct FileHandleTraits {  // CreateFile, CreateToolhelp32Snapshot
  using Type = HANDLE;
  static Type invalid() { return INVALID_HANDLE_VALUE; }
  static bool valid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static bool close(Type h) { return CloseHandle(h) != FALSE; }
};
struct RegKeyTraits {
  using Type = HKEY;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};
struct InternetHandleTraits {  // InternetOpen, InternetConnect, HttpOpenRequest
  using Type = HINTERNET;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return InternetCloseHandle(h) != FALSE; }
};
struct CryptProviderTraits {  // CryptAcquireContext
  using Type = HCRYPTPROV;
  static Type invalid() { return 0; }
  static bool valid(Type h) { return h != 0; }
  static bool close(Type h) { return CryptReleaseContext(h, 0) != FALSE; }
};
struct CryptHashTraits {  // CryptCreateHash
  using Type = HCRYPTHASH;
  static Type invalid() { return 0; }
  static bool valid(Type h) { return h != 0; }
  static bool close(Type h) { return CryptDestroyHash(h) != FALSE; }
};
struct LocalMemoryTraits {  // memory the system allocated with LocalAlloc (security descriptors from text)
  using Type = HLOCAL;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return LocalFree(h) == nullptr; }
};
struct LibraryTraits {  // LoadLibrary, LoadLibraryEx
  using Type = HMODULE;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return FreeLibrary(h) != FALSE; }
};

// COM initialised (apartment-threaded) for the life of the object on the calling thread, for
// workers that create shell objects (shortcuts).
class ScopedCom {
 public:
  ScopedCom() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ScopedCom() {
    if (ok_) CoUninitialize();
  }
  ScopedCom(const ScopedCom&) = delete;
  ScopedCom& operator=(const ScopedCom&) = delete;

 private:
  bool ok_;
};

using ScopedHandle = UniqueHandle<KernelHandleTraits>;
using ScopedFile = UniqueHandle<FileHandleTraits>;
using ScopedRegKey = UniqueHandle<RegKeyTraits>;
using ScopedInternet = UniqueHandle<InternetHandleTraits>;
using ScopedCryptProvider = UniqueHandle<CryptProviderTraits>;
using ScopedCryptHash = UniqueHandle<CryptHashTraits>;
using ScopedLibrary = UniqueHandle<LibraryTraits>;
using ScopedLocalMemory = UniqueHandle<LocalMemoryTraits>;

// Both handles CreateProcess gives back, closed together.
struct ScopedProcessInfo {
  explicit ScopedProcessInfo(const PROCESS_INFORMATION& pi) : process(pi.hProcess), thread(pi.hThread) {}
  ScopedHandle process;
  ScopedHandle thread;
};

}  // namespace common
