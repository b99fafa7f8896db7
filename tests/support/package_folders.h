// The package folders of the tests: a parent of their own for each test (tests running at the same
// time in one prefix would otherwise remove each other's packages, as a download removes what earlier
// runs left), and packages made from a file's bytes the way a download makes them. Test thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "model/package_to_run.h"
#include "tests/support/test_support.h"

namespace testing_support {

// For its life, the package folders' parent lies in a fresh temporary folder of its own instead of the
// common application data folder; afterwards everything in it goes.
class PrivatePackageParent {
 public:
  PrivatePackageParent();
  ~PrivatePackageParent();
  PrivatePackageParent(const PrivatePackageParent&) = delete;
  PrivatePackageParent& operator=(const PrivatePackageParent&) = delete;
  // The folder the parent is made in, and the parent itself ("...\VeltroSetup\"); both end in "\".
  const std::wstring& base() const { return base_.path(); }
  std::wstring parent() const { return base_.path() + L"VeltroSetup\\"; }

 private:
  TempDir base_;
};

// A package as a download hands it over, in a new package folder: the bytes of `source` written
// through a package file, unchecked. Null (failing the test) when it cannot be made.
std::unique_ptr<PackageToRun> packageOf(const std::wstring& source, const std::wstring& name = L"Veltro.exe");

// The files under `folder` (trailing "\"), at any depth, as paths relative to it; folders alone are
// not listed. Links are not followed.
std::vector<std::wstring> filesUnder(const std::wstring& folder);

// Fails the test unless `program` was a package in a package folder of `parent` ("<parent><16
// hexadecimal digits>\Veltro.exe") that is gone by now.
void expectRanFromAPackageFolderThatIsGone(const std::wstring& program, const std::wstring& parent);

}  // namespace testing_support
