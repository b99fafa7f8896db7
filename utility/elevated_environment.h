// The environment of the one program this process starts as administrator (the installer package).
// This process's own environment is built from the user's registry, which any program of the user can
// change: a temporary folder, PATH or ComSpec set there would have the package unpack into, or start
// programs from, folders the user can write; a profiler, start-up hook, module path, code injected by
// a JVM option or a compatibility layer would run inside it. So nothing is taken from this process's
// environment: the package gets an environment built from an allow-list, each value found from the
// system (the system variables) or computed from the user's profile folder as the system records it
// (the per-user folders), and nothing else. Any thread.
#pragma once
#include <string>
#include <vector>

namespace utility {
namespace elevatedenv {

// The values the package's variables are made of, none read from this process's environment. Empty:
// not known (or not on this system): the variable is left out.
struct Values {
  std::wstring windows;     // the shared Windows folder ("C:\Windows")
  std::wstring system;      // the system folder ("C:\Windows\system32")
  std::wstring temp;        // the package's own folder, which only administrators can write; no trailing "\"
  std::wstring programData;     // "C:\ProgramData"
  std::wstring publicFolder;    // "C:\Users\Public"
  std::wstring programFiles, commonFiles;        // as this (32-bit) process sees them
  std::wstring programFilesX86, commonFilesX86;  // 64-bit systems only
  std::wstring programFiles64, commonFiles64;    // 64-bit systems only (ProgramW6432, CommonProgramW6432)
  std::wstring computerName;
  std::wstring processors;            // the number, in decimal
  std::wstring architecture;          // this process's ("x86")
  std::wstring nativeArchitecture;    // the system's when it differs ("AMD64"), else empty
  std::wstring profile;               // the user's profile folder ("C:\Users\name")
};

// The entries ("NAME=value") of an environment block as GetEnvironmentStringsW gives it.
std::vector<std::wstring> entriesOf(const wchar_t* block);

// The package's variables, in a fixed order: TEMP and TMP, the Windows and system folders and what
// names them (windir, SystemRoot, SystemDrive, ComSpec, PATH with the system's own folders, PATHEXT),
// the shared folders, the machine's facts, and the user's profile folders (USERPROFILE, HOMEDRIVE,
// HOMEPATH, APPDATA, LOCALAPPDATA). A variable without a value is left out.
std::vector<std::wstring> variablesFor(const Values& values);

// The environment block of `entries` (each ends with a NUL, the block with one more).
std::wstring blockOf(const std::vector<std::wstring>& entries);

// The values of this system and this process's user, with `tempFolder` as TEMP and TMP.
Values valuesOfThisSystem(const std::wstring& tempFolder);

// The block for the package this process starts, with `tempFolder` as its temporary folder. In the
// builds of the tests and the demo (which trust the throw-away test signer and never leave the
// machine) the stand-in package's knobs (VELTRO_FAKE_*) pass as well; a release has no such code.
std::wstring forThisProcess(const std::wstring& tempFolder);

}  // namespace elevatedenv
}  // namespace utility
