#include "tests/unit/install/install_test_util.h"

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

}  // namespace install_test
