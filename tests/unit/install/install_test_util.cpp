#include "tests/unit/install/install_test_util.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "config/package_signers.h"
#include "tests/support/test_support.h"

namespace install_test {

namespace {

std::vector<std::string> recordedLines(const std::wstring& programPath, const wchar_t* suffix) {
  std::wstring base = programPath;
  // The record sits beside the program with its extension replaced: "D:\Emu\Veltro.exe" with
  // "_cmdline.txt" reads "D:\Emu\Veltro_cmdline.txt".
  size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.resize(dot);
  std::string text = testing_support::readFileBytes(base + suffix);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    // Stepping past the newline lets a final newline end the loop without an empty line: "a\nb\n"
    // gives two lines.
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
  // With no double quote, or only one, the line names no program and the result is empty.
  if (close == std::string::npos) return std::wstring();
  return common::fromUtf8(line.substr(open + 1, close - open - 1));
}

std::unique_ptr<PackageToRun> checkedPackage(const std::wstring& source) {
  std::unique_ptr<PackageToRun> package = testing_support::packageOf(source);
  if (package && !package->check(packagesigners::policy()).ok) {
    // ADD_FAILURE marks the test failed but lets it go on, so callers still check for null.
    ADD_FAILURE() << "the stand-in package was refused";
    package.reset();
  }
  return package;
}

}  // namespace install_test
