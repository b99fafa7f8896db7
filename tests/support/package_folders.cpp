/*
 * Gives package tests a private protected-folder base for one scope, builds a package from a file
 * through the open, restart, append and finish steps, and inspects what ends up on disk. Problems
 * are reported through gtest expectations, while the helpers still return what they have.
 */
#include "tests/support/package_folders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "model/package_file.h"
#include "utility/protected_folder.h"
#include "utility/ufile.h"

namespace testing_support {

// Points the protected-folder base at base_.path() until the destructor resets it with an empty
// path.
PrivatePackageParent::PrivatePackageParent() { utility::ProtectedFolder::overrideBaseForTest(base_.path()); }

PrivatePackageParent::~PrivatePackageParent() { utility::ProtectedFolder::overrideBaseForTest(L""); }

std::unique_ptr<PackageToRun> packageOf(const std::wstring& source, const std::wstring& name) {
  const std::string bytes = readFileBytes(source);
  EXPECT_FALSE(bytes.empty()) << "nothing to make a package of: " << std::string(source.begin(), source.end());
  PackageFile file(name);
  int64_t held = -1;
  std::unique_ptr<PackageToRun> package;
  // Each step must succeed in turn, and open must report held as exactly zero; otherwise package
  // stays null and the expectation below fails.
  if (file.open(held) && held == 0 && file.restart(0) && file.append(bytes.data(), bytes.size()))
    package = file.finish();
  EXPECT_TRUE(package != nullptr) << "error " << file.takeError();
  return package;
}

std::vector<std::wstring> filesUnder(const std::wstring& folder) {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found;
  // folder must end in a separator because the search pattern is folder + "*".
  HANDLE h = FindFirstFileW((folder + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return files;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // Reparse points are listed as entries and never entered, so a planted link to a folder does
    // not pull in its target's files.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      files.push_back(name);
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Nested names come back relative to the first folder, for example sub\a.txt.
      for (const std::wstring& inner : filesUnder(folder + name + L"\\")) files.push_back(name + L"\\" + inner);
    } else {
      files.push_back(name);
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return files;
}

void expectRanFromAPackageFolderThatIsGone(const std::wstring& program, const std::wstring& parent) {
  // ASSERT stops this helper on failure, so the checks below never run on a program outside
  // parent.
  ASSERT_EQ(0, _wcsnicmp(program.c_str(), parent.c_str(), parent.size()))
      << std::string(program.begin(), program.end());
  const std::wstring rest = program.substr(parent.size());
  // The part after the parent must begin with exactly 16 lowercase hex digits, so the first other
  // character falls at index 16, followed by the expected file name.
  EXPECT_EQ(16u, rest.find_first_not_of(L"0123456789abcdef")) << std::string(program.begin(), program.end());
  EXPECT_EQ(L"\\Veltro.exe", rest.substr(16));
  // The folder that held the program must no longer exist.
  EXPECT_FALSE(utility::ufile::fileExists(utility::ufile::parentDirOf(program)))
      << std::string(program.begin(), program.end());
}

}  // namespace testing_support
