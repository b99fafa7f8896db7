// Ending running programs without starting one: the process snapshot, the processes of one image name
// together with their descendants (what "taskkill /F /IM name /T" ends), and ending them through
// OpenProcess/TerminateProcess. The decision (processTreeOf) is a plain function. Any thread.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace utility {
namespace processes {

struct ProcessEntry {
  DWORD pid = 0;
  DWORD parentPid = 0;
  std::wstring name;           // executable file name as the snapshot gives it
  ULONGLONG created = 0;       // creation time (FILETIME ticks); 0 when it could not be read
};

// Every process of `name` (compared exactly, letter case included) and every process descended from
// one of them, parents before children. A child counts only when it started after its parent: a
// parent id that was reused by a younger process is not the parent. `self` is never listed, nor is
// anything below it.
std::vector<DWORD> processTreeOf(const std::vector<ProcessEntry>& all, const std::wstring& name, DWORD self);

// The running processes with parent and creation time; empty when no snapshot could be taken.
std::vector<ProcessEntry> snapshot();
// Executable name -> process id of the first process found with that name; empty on failure.
std::map<std::wstring, DWORD> listProcesses();

// What endProcessTree did.
struct EndResult {
  int ended = 0;         // terminated and seen to end within the wait
  int failed = 0;        // could not be opened or terminated (already gone counts as ended)
  int stillRunning = 0;  // terminated but not ended within the wait
};
// Ends the tree of `name` (processTreeOf over a fresh snapshot, this process excluded) and waits up to
// `waitMs` for all of it. Logs each process it ends or cannot end under `logName`.
EndResult endProcessTree(const std::wstring& name, DWORD waitMs, const char* logName);

}  // namespace processes
}  // namespace utility
