#include "tests/unit/install/install_test_util.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include "common/text.h"
#include "tests/support/test_support.h"

namespace install_test {

namespace {

std::vector<std::string> recordedLines(const std::wstring& programPath, const wchar_t* suffix) {
  std::wstring base = programPath;
  size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.resize(dot);
  std::string text = testing_support::readFileBytes(base + suffix);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> recordedCommandLines(const std::wstring& programPath) {
  return recordedLines(programPath, L"_cmdline.txt");
}

std::vector<std::string> recordedFolders(const std::wstring& programPath) {
  return recordedLines(programPath, L"_cwd.txt");
}

std::wstring programOf(const std::string& line) {
  const size_t open = line.find('"');
  const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close == std::string::npos) return std::wstring();
  return common::fromUtf8(line.substr(open + 1, close - open - 1));
}

void expectRanFromAProtectedFolderThatIsGone(const std::wstring& program) {
  wchar_t base[MAX_PATH] = {0};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)));
  const std::wstring prefix = std::wstring(base) + L"\\VeltroSetup-";
  ASSERT_EQ(0, _wcsnicmp(program.c_str(), prefix.c_str(), prefix.size())) << program;
  const std::wstring rest = program.substr(prefix.size());
  EXPECT_EQ(16u, rest.find_first_not_of(L"0123456789abcdef")) << program;
  EXPECT_EQ(L"\\Veltro.exe", rest.substr(16)) << program;
  EXPECT_FALSE(utility::ufile::fileExists(utility::ufile::parentDirOf(program))) << program;
}

}  // namespace install_test
