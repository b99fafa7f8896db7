#include "tests/support/test_support.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "config/package_signers.h"
#include "ui/resource_skin_source.h"
#include "utility/ufile.h"

namespace testing_support {

namespace {

// The stand-in programs these tests download and install are unsigned, while the test build trusts
// only its test signer: every test starts with the check off, and the signer tests set the list they
// need (and put "" back). The built-in list itself is exercised by the scenarios and the demo, which
// run the real executable on a signed package.
class UnsignedStandIns : public ::testing::Environment {
 public:
  void SetUp() override { packagesigners::overrideForTest(""); }
};
::testing::Environment* const kUnsignedStandIns = ::testing::AddGlobalTestEnvironment(new UnsignedStandIns);

// The windows under test read the skin the tests store in resources/, as the installer's do.
class ResourceSkin : public ::testing::Environment {
 public:
  void SetUp() override { ui::useResourceSkinSource(); }
};
::testing::Environment* const kResourceSkin = ::testing::AddGlobalTestEnvironment(new ResourceSkin);

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static LONG counter = 0;
  wchar_t name[64];
  _snwprintf(name, 63, L"vt_test_%lu_%ld_%lu\\", GetCurrentProcessId(), InterlockedIncrement(&counter),
             GetTickCount());
  path_ = std::wstring(base) + name;
  CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() { removeTree(path_); }

void removeTree(const std::wstring& path) {
  std::wstring from = path;
  while (!from.empty() && from.back() == L'\\') from.pop_back();
  from.push_back(L'\0');  // double-NUL terminated list
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationW(&op);
}

bool pumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= timeoutMs) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

double nowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void pumpFor(unsigned ms) {
  pumpUntil([] { return false; }, ms);
}

std::wstring fixtureDir() { return utility::ufile::moduleDir() + L"fixtures\\"; }

std::wstring copyFixture(const std::wstring& name, const std::wstring& dir, const std::wstring& newName) {
  const std::wstring to = dir + newName;
  EXPECT_TRUE(CopyFileW((fixtureDir() + name).c_str(), to.c_str(), FALSE)) << GetLastError();
  return to;
}

std::string readFileBytes(const std::wstring& path) {
  std::string out;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

bool writeFileBytes(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

}  // namespace testing_support
