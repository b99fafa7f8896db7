#include "utility/process_tree.h"

#include <tlhelp32.h>

#include <set>

#include "common/handles.h"
#include "common/log.h"

namespace utility {
namespace processes {

std::vector<DWORD> processTreeOf(const std::vector<ProcessEntry>& all, const std::wstring& name, DWORD self) {
  std::vector<const ProcessEntry*> tree;
  std::set<DWORD> listed;
  for (const ProcessEntry& e : all) {
    if (e.name == name && e.pid != self && listed.insert(e.pid).second) tree.push_back(&e);
  }
  // Breadth first: the list grows while it is walked, each process is added once (ids are unique in a
  // snapshot, and `listed` also ends any loop a reused id could make).
  for (size_t i = 0; i < tree.size(); ++i) {
    const ProcessEntry& parent = *tree[i];
    for (const ProcessEntry& e : all) {
      if (e.parentPid != parent.pid || e.pid == self || listed.count(e.pid)) continue;
      if (!e.created || !parent.created || e.created < parent.created) continue;
      listed.insert(e.pid);
      tree.push_back(&e);
    }
  }
  std::vector<DWORD> pids;
  for (const ProcessEntry* e : tree) pids.push_back(e->pid);
  return pids;
}

namespace {

ULONGLONG creationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

template <typename Visit>
bool walkSnapshot(Visit visit) {
  common::ScopedFile snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return false;
  PROCESSENTRY32W entry;
  ZeroMemory(&entry, sizeof(entry));
  entry.dwSize = sizeof(entry);
  if (!Process32FirstW(snap.get(), &entry)) return false;
  do {
    visit(entry);
  } while (Process32NextW(snap.get(), &entry));
  return true;
}

}  // namespace

std::vector<ProcessEntry> snapshot() {
  std::vector<ProcessEntry> all;
  walkSnapshot([&all](const PROCESSENTRY32W& entry) {
    ProcessEntry e;
    e.pid = entry.th32ProcessID;
    e.parentPid = entry.th32ParentProcessID;
    e.name = entry.szExeFile;
    common::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.pid));
    if (process) e.created = creationTime(process.get());
    all.push_back(e);
  });
  return all;
}

std::map<std::wstring, DWORD> listProcesses() {
  std::map<std::wstring, DWORD> result;
  walkSnapshot([&result](const PROCESSENTRY32W& entry) {
    result.emplace(entry.szExeFile, entry.th32ProcessID);  // the first one found wins
  });
  return result;
}

EndResult endProcessTree(const std::wstring& name, DWORD waitMs, const char* logName) {
  EndResult result;
  // Every handle is opened before the first process is ended and held to the end: while a handle is
  // open its id cannot pass to a new process, so the tree stays the one the snapshot showed.
  std::vector<common::ScopedHandle> handles;
  std::vector<DWORD> ids;
  for (DWORD pid : processTreeOf(snapshot(), name, GetCurrentProcessId())) {
    common::ScopedHandle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!h) {
      DWORD error = GetLastError();
      // A process that ended since the snapshot has nothing left to end.
      if (error == ERROR_INVALID_PARAMETER) continue;
      VLOG(logName, L"cannot open %s tree process %d, error = %d", name.c_str(), static_cast<int>(pid),
           static_cast<int>(error));
      ++result.failed;
      continue;
    }
    handles.push_back(std::move(h));
    ids.push_back(pid);
  }
  std::vector<HANDLE> ending;
  for (size_t i = 0; i < handles.size(); ++i) {
    if (TerminateProcess(handles[i].get(), 1) || WaitForSingleObject(handles[i].get(), 0) == WAIT_OBJECT_0) {
      VLOG(logName, L"end %s tree process %d", name.c_str(), static_cast<int>(ids[i]));
      ending.push_back(handles[i].get());
    } else {
      VLOG(logName, L"cannot end %s tree process %d, error = %d", name.c_str(), static_cast<int>(ids[i]),
           static_cast<int>(GetLastError()));
      ++result.failed;
    }
  }
  const DWORD start = GetTickCount();
  for (HANDLE h : ending) {
    DWORD spent = GetTickCount() - start;
    if (WaitForSingleObject(h, spent < waitMs ? waitMs - spent : 0) == WAIT_OBJECT_0)
      ++result.ended;
    else
      ++result.stillRunning;
  }
  if (result.stillRunning)
    VLOG(logName, L"%d process(es) of the %s tree still running after %d ms", result.stillRunning, name.c_str(),
         static_cast<int>(waitMs));
  return result;
}

}  // namespace processes
}  // namespace utility
