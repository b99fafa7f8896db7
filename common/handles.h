// Small RAII owners for every handle kind (kernel objects, files, tokens, registry keys, WinINet,
// CryptoAPI, modules, private fonts), so every early return closes what it opened. libcurl's owners
// live beside the libcurl transport and use the same template. Any thread; not copyable, movable.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <wincrypt.h>
#include <wininet.h>

#include "common/unique_handle.h"

namespace common {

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
struct FontResourceTraits {  // AddFontMemResourceEx: a private font registration from memory
  using Type = HANDLE;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return RemoveFontMemResourceEx(h) != FALSE; }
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
using ScopedFontResource = UniqueHandle<FontResourceTraits>;

// Both handles CreateProcess gives back, closed together.
struct ScopedProcessInfo {
  explicit ScopedProcessInfo(const PROCESS_INFORMATION& pi) : process(pi.hProcess), thread(pi.hThread) {}
  ScopedHandle process;
  ScopedHandle thread;
};

}  // namespace common
