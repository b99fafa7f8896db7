/*
 * Tests the process-wide logger end to end. Each test points the sink at a temporary file through
 * LogToFile, logs, and flushes by resetting the sink. It then reads the bytes back and splits them
 * on CRLF. kHeader checks the shape of each line and captures its function, line number and
 * message. The cases cover escaping of quoted text, an old UTF-16 log, oversize files, cut
 * messages, two threads, two processes, and links planted in place of the log. The two-process
 * case reruns this executable filtered to LogAppendChild, handing it the path, tag and gate names
 * through environment variables.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/log_file.h"
#include "common/log_sink.h"
#include "tests/support/host_links.h"
#include "tests/support/test_support.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

// Points the process-wide sink at `path` with the real line formatter installed.
struct LogToFile {
  // The callback goes in before the sink opens; without a callback a log call has no effect at
  // all.
  explicit LogToFile(const std::wstring& path) {
    common::installLogCallback();
    common::resetLogSinkForTest(path);
  }
  // Stops the writer (which writes what is pending first) so the file can be read.
  void flush() { common::resetLogSinkForTest(L""); }
  // Clears the callback as well as the sink, so the next test starts with nobody listening unless
  // it installs one.
  ~LogToFile() {
    common::resetLogSinkForTest(L"");
    common::setLogCallback(nullptr);
  }
};

// Only text ended by CRLF becomes a line, so a trailing fragment is dropped and a lone LF stays
// inside its line: "a\r\nb\nc" gives just {"a"}.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t pos; (pos = bytes.find("\r\n", start)) != std::string::npos; start = pos + 2)
    lines.push_back(bytes.substr(start, pos - start));
  return lines;
}

// Group 1 is the function, group 2 the line number and group 3 the message; the thread field needs
// at least four digits.
const std::regex kHeader(R"(^\d\d-\d\d\t\d\d:\d\d:\d\d\.\d{3}\t\d{4,}\t([^\t]*)\t\((\d+)\):(.*)$)");

}  // namespace

TEST(Log, WritesHeaderMessageAndCrLf) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  {
    LogToFile log(path);
    common::log("DownloaderModel::init", 42, L"open id %s, edition %d", L"1234", 9);
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  auto lines = splitLines(bytes);
  ASSERT_EQ(lines.size(), 1u) << bytes;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kHeader)) << lines[0];
  EXPECT_EQ(m[1], "DownloaderModel::init");
  EXPECT_EQ(m[2], "42");
  EXPECT_EQ(m[3], "open id 1234, edition 9");
  char tid[32];
  // The thread id is zero-padded to four digits and fenced by tabs, so only the thread field can
  // match: thread 7 gives "\t0007\t".
  snprintf(tid, sizeof tid, "\t%04lu\t", GetCurrentThreadId());
  EXPECT_NE(lines[0].find(tid), std::string::npos);
}

// Outside text quoted in a message (a file name, a server field) cannot start a line of its own: its
// line breaks and control characters are written as escapes. Only the start-of-run marker, a fixed
// text of the program, breaks the line on purpose.
TEST(Log, LineBreaksInMessagesAreEscaped) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  {
    LogToFile log(path);
    common::log("DownloaderModel::init", 7, L"open id %s", L"1\r\n01-01\t00:00:00.000\t0001\tforged\t(1):x");
    common::log("f", 8, L"%s", L"a\tb\x2028" L"c\x0085" L"d\x1b[31m\x7f\x00e9\x6e38");
    // logVerbatim does not escape, so its two CRLFs end the header line, leave an empty line, and
    // put " start run" on a line of its own.
    common::logVerbatim("wWinMain", 9, L"\r\n\r\n start run");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  auto lines = splitLines(bytes);
  // Five lines: two escaped messages, the verbatim header, the empty line and " start run".
  ASSERT_EQ(5u, lines.size()) << bytes;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kHeader)) << lines[0];
  EXPECT_EQ("open id 1\\r\\n01-01\\t00:00:00.000\\t0001\\tforged\\t(1):x", m[3].str());
  ASSERT_TRUE(std::regex_match(lines[1], m, kHeader)) << lines[1];
  EXPECT_EQ("a\\tb\\u2028c\\u0085d\\u001b[31m\\u007f\xC3\xA9\xE6\xB8\xB8", m[3].str());
  EXPECT_EQ("", lines[3]);
  EXPECT_EQ(" start run", lines[4]);
}

TEST(Log, Utf16ByteOrderMarkEmptiesTheFile) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  // The length 8 is given explicitly because the content holds NUL bytes that would end a C
  // string.
  ASSERT_TRUE(writeFileBytes(path, std::string("\xFF\xFE" "o\0l\0d\0", 8)));
  {
    LogToFile log(path);
    common::log("f", 1, L"fresh \u00e9");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes[0], '\xFF');
  // The old UTF-16 text must be gone entirely, not merely left ahead of the new line.
  EXPECT_EQ(bytes.find("o\0l", 0, 3), std::string::npos);
  EXPECT_NE(bytes.find("fresh \xC3\xA9\r\n"), std::string::npos);
}

TEST(Log, AppendsToAnExistingUtf8File) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  ASSERT_TRUE(writeFileBytes(path, "earlier line\r\n"));
  {
    LogToFile log(path);
    common::log("f", 1, L"later");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  // rfind at position 0 returning 0 means the file still begins with the earlier line, so it was
  // appended to, not truncated.
  EXPECT_EQ(bytes.rfind("earlier line\r\n", 0), 0u);
  EXPECT_NE(bytes.find("later\r\n"), std::string::npos);
}

TEST(Log, FileOverFiftyMiBIsCutToItsNewestTwoMiB) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  // 52428800 bytes is 50 MiB; a newline every 1000 bytes gives the cut line boundaries to work
  // with.
  std::string big(52428800, 'a');
  for (size_t i = 0; i < big.size(); i += 1000) big[i] = '\n';
  ASSERT_TRUE(writeFileBytes(path, big));
  // Releases the 50 MiB before logging, so the test does not hold two copies.
  big.clear();
  big.shrink_to_fit();
  {
    LogToFile log(path);
    common::log("f", 7, L"the newest line");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  // 2097152 is 2 MiB; the kept part must end with the line just written.
  EXPECT_EQ(bytes.size(), 2097152u);
  const std::string tail = "the newest line\r\n";
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST(Log, LinesOfTwoThreadsStayWholeAndUnmixed) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  std::set<std::string> threadIds;
  {
    LogToFile log(path);
    auto worker = [](const wchar_t* name) {
      // Each thread writes 40 lines, 80 in all, with its own counter passed both as the line
      // number and inside the text.
      for (int i = 0; i < 40; ++i) common::log("Worker::run", i, L"%s line %d of a reasonably long text", name, i);
    };
    std::thread a(worker, L"alpha"), b(worker, L"beta");
    a.join();
    b.join();
    log.flush();
  }
  auto lines = splitLines(readFileBytes(path));
  ASSERT_FALSE(lines.empty());
  const std::regex body(R"((alpha|beta) line (\d+) of a reasonably long text)");
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kHeader)) << line;
    std::string text = m[3];
    std::smatch b;
    ASSERT_TRUE(std::regex_match(text, b, body)) << line;
    // The number in the header and the number in the text must agree, which fails if two threads'
    // lines are spliced together.
    EXPECT_EQ(b[2], m[2]);  // the line number given travels with its own text
    // The header up to the thread field is "dd-dd", a tab, "dd:dd:dd.ddd" and a tab, 5+1+12+1 = 19
    // characters, so the thread id starts at offset 19.
    threadIds.insert(line.substr(19, line.find('\t', 19) - 19));
  }
  // 80 lines stay under the pending limit, so none is dropped.
  EXPECT_EQ(lines.size(), 80u);
  EXPECT_EQ(threadIds.size(), 2u);
}

TEST(Log, MessageTooLongForUtf8LimitLeavesHeaderThenLineEnd) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  // 5000 characters at 3 bytes each; the whole message is dropped, leaving the header still ending
  // in "(3):" followed by the line end.
  std::wstring chinese(5000, L'\u4e2d');  // 15000 bytes in UTF-8
  {
    LogToFile log(path);
    common::log("f", 3, L"%s", chinese.c_str());
    log.flush();
  }
  auto lines = splitLines(readFileBytes(path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "(3):");
}

TEST(Log, FormattedTextOverTheBufferIsCutNotFatal) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  std::wstring huge(20000, L'x');
  {
    LogToFile log(path);
    // 20000 characters are formatted into a buffer of fixed size; the second call shows the logger
    // keeps working afterwards.
    common::log("f", 3, L"%s", huge.c_str());
    common::log("f", 4, L"still alive");
    log.flush();
  }
  auto lines = splitLines(readFileBytes(path));
  ASSERT_EQ(lines.size(), 2u);
  // Exactly 8191 message bytes follow "(3):" in the cut line.
  EXPECT_EQ(lines[0].size() - lines[0].find("(3):") - 4, 8191u);
  EXPECT_NE(lines[1].find("still alive"), std::string::npos);
}

TEST(Log, LinesBeforeTheSinkExistNeverReachTheFile) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  common::installLogCallback();
  // The callback is live but the sink has no file, so "too early" goes nowhere and is not replayed
  // once a file is set.
  common::resetLogSinkForTest(L"");
  common::log("f", 1, L"too early");
  {
    LogToFile log(path);
    common::log("f", 2, L"in time");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  EXPECT_EQ(bytes.find("too early"), std::string::npos);
  EXPECT_NE(bytes.find("in time"), std::string::npos);
}

TEST(Log, WithoutCallbackOrWithUnwritableFolderNothingBreaks) {
  common::setLogCallback(nullptr);
  common::log("f", 1, L"nobody listens");  // no callback: no effect
  // Drive Q: and this folder are not expected to exist; the test passes as long as 100 calls and
  // the flush return.
  LogToFile log(L"Q:\\no\\such\\folder\\downloader.log");
  for (int i = 0; i < 100; ++i) common::log("f", i, L"into the void %d", i);
  log.flush();
  SUCCEED();
}

// The log lies in the user's data folder: a link planted in place of the log, or of its folder, is
// neither emptied (as an old UTF-16 log is) nor written through.
TEST(Log, LinkInPlaceOfTheLogOrItsFolderIsNotWrittenThrough) {
  TempDir outside, data;
  // Uses the same UTF-16 content the logger would otherwise empty, so either emptying or appending
  // through the link would change these bytes.
  const std::string victim("\xFF\xFE" "o\0l\0d\0", 8);
  ASSERT_TRUE(writeFileBytes(outside.file(L"victim.log"), victim));
  {
    testing_support::PlantedLink link(data.file(L"downloader.log"), outside.file(L"victim.log"), false);
    ASSERT_TRUE(link.made());
    LogToFile log(data.file(L"downloader.log"));
    common::log("f", 1, L"must not arrive");
    log.flush();
  }
  {
    // The true flag plants a folder link; the log path then runs through it to victim.log outside.
    testing_support::PlantedLink folder(data.file(L"vtdownloader_en"), outside.path(), true);
    ASSERT_TRUE(folder.made());
    LogToFile log(data.file(L"vtdownloader_en\\victim.log"));
    common::log("f", 1, L"must not arrive");
    log.flush();
  }
  // One check after both cases: the target must hold exactly its original bytes.
  EXPECT_EQ(victim, readFileBytes(outside.file(L"victim.log")));
}

namespace {

const wchar_t kAppendChildPath[] = L"VELTRO_LOG_APPEND_CHILD";
const wchar_t kAppendChildTag[] = L"VELTRO_LOG_APPEND_TAG";
// Names of an event both children wait for, and of a semaphore each releases when it waits.
const wchar_t kAppendChildGate[] = L"VELTRO_LOG_APPEND_GATE";
// Each child writes 1500 blocks of 4 lines, 6000 numbered lines.
const int kChildBlocks = 1500;
const int kLinesPerBlock = 4;

std::wstring environmentValue(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  // Returns empty when the variable is unset (n is 0) or does not fit, since
  // GetEnvironmentVariableW then reports the size it needs, at least MAX_PATH.
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(value, n) : std::wstring();
}

HANDLE startAppendChild(const std::wstring& path, const wchar_t* tag, const std::wstring& gate) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The path is quoted so spaces in it survive; the filter runs only the child test.
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=LogAppendChild.*";
  // The variables are set just around CreateProcessW because the child inherits this process's
  // environment (the environment argument is null); clearing them afterwards keeps them out of the
  // parent and out of later children.
  SetEnvironmentVariableW(kAppendChildPath, path.c_str());
  SetEnvironmentVariableW(kAppendChildTag, tag);
  SetEnvironmentVariableW(kAppendChildGate, gate.c_str());
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command-line buffer, hence &command[0] rather than a
  // constant string.
  const BOOL started = CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(kAppendChildPath, nullptr);
  SetEnvironmentVariableW(kAppendChildTag, nullptr);
  SetEnvironmentVariableW(kAppendChildGate, nullptr);
  if (!started) return nullptr;
  // Only the process handle is kept; the caller waits on it and closes it, and nullptr means the
  // start failed.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace

// Runs only inside the processes the test below starts: appends numbered lines, a block at a time, to
// the shared log as the writer thread does.
TEST(LogAppendChild, AppendsNumberedBlocks) {
  const std::wstring path = environmentValue(kAppendChildPath);
  // In an ordinary run no path variable is set, so this test skips itself.
  if (path.empty()) GTEST_SKIP() << "runs as a child process only";
  const std::wstring wideTag = environmentValue(kAppendChildTag);
  // The tag is narrowed one character at a time, which keeps ASCII tags such as alpha and beta
  // unchanged.
  const std::string tag(wideTag.begin(), wideTag.end());
  // Uses LogFile directly, without the sink or formatter, so the lines are exactly the text built
  // below.
  common::LogFile file;
  ASSERT_TRUE(file.open(path));
  // Both children start appending together.
  const std::wstring gateName = environmentValue(kAppendChildGate);
  HANDLE gate = OpenEventW(SYNCHRONIZE, FALSE, gateName.c_str());
  HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (gateName + L"-ready").c_str());
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(ready, nullptr);
  // Signals readiness before waiting, so the parent opens the gate only once both children are
  // blocked on it and they start appending together.
  ReleaseSemaphore(ready, 1, nullptr);
  EXPECT_EQ(WaitForSingleObject(gate, 60000), WAIT_OBJECT_0);
  CloseHandle(gate);
  CloseHandle(ready);
  for (int block = 0; block < kChildBlocks; ++block) {
    std::string text;
    for (int i = 0; i < kLinesPerBlock; ++i)
      text += tag + " " + std::to_string(block * kLinesPerBlock + i) + " of a line long enough to take a while\r\n";
    // A failed append ends the child with a failing exit code, which the parent checks.
    ASSERT_TRUE(file.append(text));
  }
}

// Two processes share one log (a second start, the installer beside the emulator's tools): every line
// of both arrives, whole, and each process's lines keep their order.
TEST(Log, TwoProcessesAppendingToOneLogLoseNoLine) {
  TempDir dir;
  const std::wstring path = dir.file(L"downloader.log");
  ASSERT_TRUE(writeFileBytes(path, "earlier run\r\n"));
  // The process id in the names keeps simultaneous runs of this test from sharing the gate and
  // semaphore.
  const std::wstring gateName = L"veltro-log-append-" + std::to_wstring(GetCurrentProcessId());
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, gateName.c_str());
  // Starts at 0 with room for exactly the two releases the children make.
  HANDLE ready = CreateSemaphoreW(nullptr, 0, 2, (gateName + L"-ready").c_str());
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(ready, nullptr);
  HANDLE children[2] = {startAppendChild(path, L"alpha", gateName), startAppendChild(path, L"beta", gateName)};
  ASSERT_NE(children[0], nullptr);
  ASSERT_NE(children[1], nullptr);
  EXPECT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  SetEvent(gate);
  // TRUE waits for both children, with a 120-second limit.
  EXPECT_EQ(WaitForMultipleObjects(2, children, TRUE, 120000), WAIT_OBJECT_0);
  for (HANDLE child : children) {
    // code starts at 1, so a failed GetExitCodeProcess is also reported as a failure.
    DWORD code = 1;
    GetExitCodeProcess(child, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(child);
  }
  CloseHandle(gate);
  CloseHandle(ready);
  const std::vector<std::string> lines = splitLines(readFileBytes(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "earlier run");
  const std::regex line(R"((alpha|beta) (\d+) of a line long enough to take a while)");
  // next holds the number each child's following line must carry, so any lost, repeated or
  // reordered line within a process fails at once.
  int next[2] = {0, 0};
  for (size_t k = 1; k < lines.size(); ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[k], m, line)) << "line " << k << ": " << lines[k];
    const int who = m[1] == "alpha" ? 0 : 1;
    EXPECT_EQ(std::stoi(m[2]), next[who]) << lines[k];
    next[who] = std::stoi(m[2]) + 1;
  }
  EXPECT_EQ(next[0], kChildBlocks * kLinesPerBlock);
  EXPECT_EQ(next[1], kChildBlocks * kLinesPerBlock);
  // 1 earlier line plus 2 × 1500 × 4 = 12001 lines.
  EXPECT_EQ(lines.size(), 1u + 2 * kChildBlocks * kLinesPerBlock);
}

// A cut replaces the file, which cannot be done while another writer holds the log: the lines of both
// stay, over the bound, and the cut comes once the other has let go and the log has grown further.
TEST(Log, ACutWaitsWhileAnotherWriterHoldsTheLog) {
  TempDir dir;
  const std::wstring path = dir.file(L"downloader.log");
  std::string big(common::LogFile::kTrimThreshold, 'a');
  // Newlines at 999, 1999 and onward give the file line ends, and it starts exactly at the
  // threshold.
  for (size_t i = 999; i < big.size(); i += 1000) big[i] = '\n';
  ASSERT_TRUE(writeFileBytes(path, big));
  big.clear();
  big.shrink_to_fit();
  common::LogFile cutter;
  ASSERT_TRUE(cutter.open(path));
  {
    common::LogFile other;
    // A second LogFile holds the same path while cutter appends.
    ASSERT_TRUE(other.open(path));
    ASSERT_TRUE(cutter.append("cutter's line\r\n"));
    ASSERT_TRUE(other.append("other's line\r\n"));
    const std::string bytes = readFileBytes(path);
    // 29 bytes are the two lines (15 + 14); the file stays over the threshold because the other
    // writer blocks the cut.
    EXPECT_EQ(bytes.size(), common::LogFile::kTrimThreshold + 29);
    EXPECT_EQ(bytes.substr(bytes.size() - 29), "cutter's line\r\nother's line\r\n");
  }
  // Once the other writer is closed, cutter appends kTrimKeep more bytes ending in the 12-byte
  // "newest line\n" line.
  std::string more(common::LogFile::kTrimKeep, 'b');
  more.replace(more.size() - 12, 12, "newest line\n");
  ASSERT_TRUE(cutter.append(more));
  const std::string bytes = readFileBytes(path);
  // The cut now happens, leaving exactly kTrimKeep bytes that end with the text just appended.
  EXPECT_EQ(bytes.size(), common::LogFile::kTrimKeep);
  EXPECT_EQ(bytes.substr(bytes.size() - 12), "newest line\n");
}
