// The environment of the one program this process starts as administrator (the installer package).
// This process's own environment is built from the user's registry, which any program of the user can
// change: a temporary folder, PATH or ComSpec set there would have the package unpack into, or start
// programs from, folders the user can write. The package gets this process's environment with those
// variables taken from the system instead. Any thread.
#pragma once
#include <string>
#include <vector>

namespace utility {
namespace elevatedenv {

struct Folders {
  std::wstring windows;  // the shared Windows folder ("C:\Windows")
  std::wstring system;   // the system folder ("C:\Windows\system32")
  std::wstring temp;     // a folder only administrators can write, without a trailing "\"
};

// The entries ("NAME=value") of an environment block as GetEnvironmentStringsW gives it.
std::vector<std::wstring> entriesOf(const wchar_t* block);

// The environment block (each entry ends with a NUL, the block with one more) for the package: TEMP
// and TMP name `folders.temp`; windir and SystemRoot the Windows folder, SystemDrive its drive;
// ComSpec the system folder's cmd.exe; PATH the system's own folders only. Every other entry stays as
// it is, in its place. Names are compared without regard to case; a name given twice is kept once.
std::wstring blockFor(const std::vector<std::wstring>& current, const Folders& folders);

// blockFor this process's environment and the system's folders.
std::wstring forThisProcess(const std::wstring& tempFolder);

}  // namespace elevatedenv
}  // namespace utility
