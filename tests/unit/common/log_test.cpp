#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/log_sink.h"
#include "tests/support/host_links.h"
#include "tests/support/test_support.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

// Points the process-wide sink at `path` with the real line formatter installed.
struct LogToFile {
  explicit LogToFile(const std::wstring& path) {
    common::installLogCallback();
    common::resetLogSinkForTest(path);
  }
  // Stops the writer (which writes what is pending first) so the file can be read.
  void flush() { common::resetLogSinkForTest(L""); }
  ~LogToFile() {
    common::resetLogSinkForTest(L"");
    common::setLogCallback(nullptr);
  }
};

std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t pos; (pos = bytes.find("\r\n", start)) != std::string::npos; start = pos + 2)
    lines.push_back(bytes.substr(start, pos - start));
  return lines;
}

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
    common::logVerbatim("wWinMain", 9, L"\r\n\r\n start run");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  auto lines = splitLines(bytes);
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
  ASSERT_TRUE(writeFileBytes(path, std::string("\xFF\xFE" "o\0l\0d\0", 8)));
  {
    LogToFile log(path);
    common::log("f", 1, L"fresh \u00e9");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes[0], '\xFF');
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
  EXPECT_EQ(bytes.rfind("earlier line\r\n", 0), 0u);
  EXPECT_NE(bytes.find("later\r\n"), std::string::npos);
}

TEST(Log, FileOverFiftyMiBIsCutToItsNewestTwoMiB) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  std::string big(52428800, 'a');
  for (size_t i = 0; i < big.size(); i += 1000) big[i] = '\n';
  ASSERT_TRUE(writeFileBytes(path, big));
  big.clear();
  big.shrink_to_fit();
  {
    LogToFile log(path);
    common::log("f", 7, L"the newest line");
    log.flush();
  }
  std::string bytes = readFileBytes(path);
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
    EXPECT_EQ(b[2], m[2]);  // the line number given travels with its own text
    threadIds.insert(line.substr(19, line.find('\t', 19) - 19));
  }
  // 80 lines stay under the pending limit, so none is dropped.
  EXPECT_EQ(lines.size(), 80u);
  EXPECT_EQ(threadIds.size(), 2u);
}

TEST(Log, MessageTooLongForUtf8LimitLeavesHeaderThenLineEnd) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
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
    common::log("f", 3, L"%s", huge.c_str());
    common::log("f", 4, L"still alive");
    log.flush();
  }
  auto lines = splitLines(readFileBytes(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size() - lines[0].find("(3):") - 4, 8191u);
  EXPECT_NE(lines[1].find("still alive"), std::string::npos);
}

TEST(Log, LinesBeforeTheSinkExistNeverReachTheFile) {
  TempDir dir;
  std::wstring path = dir.file(L"downloader.log");
  common::installLogCallback();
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
  LogToFile log(L"Q:\\no\\such\\folder\\downloader.log");
  for (int i = 0; i < 100; ++i) common::log("f", i, L"into the void %d", i);
  log.flush();
  SUCCEED();
}

// The log lies in the user's data folder: a link planted in place of the log, or of its folder, is
// neither emptied (as an old UTF-16 log is) nor written through.
TEST(Log, LinkInPlaceOfTheLogOrItsFolderIsNotWrittenThrough) {
  TempDir outside, data;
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
    testing_support::PlantedLink folder(data.file(L"vtdownloader_en"), outside.path(), true);
    ASSERT_TRUE(folder.made());
    LogToFile log(data.file(L"vtdownloader_en\\victim.log"));
    common::log("f", 1, L"must not arrive");
    log.flush();
  }
  EXPECT_EQ(victim, readFileBytes(outside.file(L"victim.log")));
}
