// Start-up and download-time figures of a GUI program, measured from outside it (run by
// scripts/bench.sh under Wine). Prints figures only; asserts nothing.
//   start_probe start RUNS A.exe B.exe [C.exe]   median milliseconds from CreateProcess to the first
//                                        visible top-level window, RUNS runs of each, interleaved
//   start_probe download EXE TIMEOUT_S   starts EXE, presses Return in its window and samples its private
//                                        memory and its main (UI) thread's CPU time until it ends
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double nowMs() {
  // The frequency is read once, on the first call.
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

struct WindowSearch {
  DWORD pid;
  HWND found;
};

// Returning FALSE stops EnumWindows at the first visible window of the process.
BOOL CALLBACK findVisibleWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == search->pid && IsWindowVisible(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

bool launch(const std::wstring& exe, PROCESS_INFORMATION& pi) {
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  // CreateProcessW may write into the command line, so it gets this copy's buffer. The child
  // starts in the executable's folder, or in this process's folder when the path has no separator.
  std::wstring cmd = L"\"" + exe + L"\"";
  const size_t slash = exe.find_last_of(L"\\/");
  const std::wstring dir = slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash);
  return CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi) != 0;
}

// Milliseconds until a visible top-level window of the process shows, or -1 after `timeoutMs`.
double waitForWindow(const PROCESS_INFORMATION& pi, double start, double timeoutMs, HWND* window) {
  for (;;) {
    WindowSearch search = {pi.dwProcessId, nullptr};
    EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&search));
    const double elapsed = nowMs() - start;
    if (search.found) {
      if (window) *window = search.found;
      return elapsed;
    }
    // Gives up at the timeout or as soon as the process has ended without showing a window;
    // otherwise it polls every millisecond.
    if (elapsed > timeoutMs || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) return -1;
    Sleep(1);
  }
}

// Waits up to 10 s for the termination before the handles are closed.
void endProcess(PROCESS_INFORMATION& pi) {
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  // An even count averages the middle two values: {4, 1, 3, 2} gives 2.5. An empty list gives -1.
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int startTimes(int runs, const std::vector<std::wstring>& exes) {
  std::vector<std::vector<double>> times(exes.size());
  for (int i = 0; i < runs; ++i) {
    // Within each run the programs are launched in turn, so a slow phase of the machine falls on
    // all of them alike. The first launch or window failure ends the whole measurement with 1.
    for (size_t k = 0; k < exes.size(); ++k) {
      PROCESS_INFORMATION pi = {};
      const double start = nowMs();
      if (!launch(exes[k], pi)) {
        std::printf("cannot start %ls (error %lu)\n", exes[k].c_str(), GetLastError());
        return 1;
      }
      const double ms = waitForWindow(pi, start, 30000, nullptr);
      endProcess(pi);
      if (ms < 0) {
        std::printf("no visible window from %ls\n", exes[k].c_str());
        return 1;
      }
      times[k].push_back(ms);
      Sleep(200);
    }
  }
  // One line per program: start_a_ms for the first, start_b_ms for the second, and so on.
  for (size_t k = 0; k < exes.size(); ++k) std::printf("start_%c_ms %.1f\n", static_cast<char>('a' + k), median(times[k]));
  return 0;
}

uint64_t fileTimeMs(const FILETIME& t) {
  // FILETIME counts 100 ns units, so 25,000,000 becomes 2500 ms.
  return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
}

uint64_t threadCpuMs(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
  // Kernel time plus user time; 0 when the times cannot be read.
  return fileTimeMs(kernel) + fileTimeMs(user);
}

int downloadFigures(const std::wstring& exe, int timeoutS) {
  PROCESS_INFORMATION pi = {};
  if (!launch(exe, pi)) {
    std::printf("cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
    return 1;
  }
  HWND window = nullptr;
  if (waitForWindow(pi, nowMs(), 60000, &window) < 0) {
    std::printf("no visible window\n");
    endProcess(pi);
    return 1;
  }
  Sleep(1000);  // the window settles (first paint, start-up requests)
  SIZE_T peakPrivate = 0;
  // pi.hThread is the process's first thread, which is the one counted as its UI thread.
  const uint64_t cpu0 = threadCpuMs(pi.hThread);
  const double t0 = nowMs();
  PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  // The key-up lParam holds a repeat count of 1, with the previous-state and transition bits set.
  PostMessageW(window, WM_KEYUP, VK_RETURN, 0xC0000001);
  // Samples every 50 ms until the process ends or TIMEOUT_S has passed.
  while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT && nowMs() - t0 < timeoutS * 1000.0) {
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof(pmc);
    if (GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc)))
      peakPrivate = std::max(peakPrivate, std::max(pmc.PrivateUsage, pmc.PeakPagefileUsage));
  }
  const double wallMs = nowMs() - t0;
  const uint64_t cpu = threadCpuMs(pi.hThread) - cpu0;
  // Stays STILL_ACTIVE when the process outlived the timeout; endProcess then ends it.
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi.hProcess, &code);
  // ui_cpu_percent is CPU over wall time: 500 ms of CPU in a 10000 ms run gives 5.00.
  std::printf("exit_code %lu\nrun_ms %.0f\npeak_private_mb %.1f\nui_cpu_ms %llu\nui_cpu_percent %.2f\n", code,
              wallMs, peakPrivate / 1048576.0, static_cast<unsigned long long>(cpu),
              wallMs > 0 ? cpu * 100.0 / wallMs : 0.0);
  endProcess(pi);
  return 0;
}

// Maps each byte to the code unit of the same value, which is exact only for ASCII paths.
std::wstring widen(const char* s) {
  std::wstring out;
  for (; *s; ++s) out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // "start" takes RUNS followed by two or three programs (five or six arguments); any other form
  // prints the usage and returns 2.
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "start") {
    std::vector<std::wstring> exes;
    for (int i = 3; i < argc; ++i) exes.push_back(widen(argv[i]));
    return startTimes(std::atoi(argv[2]), exes);
  }
  if (argc == 4 && std::string(argv[1]) == "download") return downloadFigures(widen(argv[2]), std::atoi(argv[3]));
  std::printf("usage: start_probe start RUNS A.exe B.exe [C.exe] | start_probe download EXE TIMEOUT_S\n");
  return 2;
}
