// The decision behind link-safe file work: is the path the system reports for an open handle the
// path that was meant? Any difference but case and separators means a link led elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "common/safe_path.h"

using common::safepath::isMeantPath;
using common::safepath::splitFolderAndName;

TEST(SafePath, ReportedPathMustNameTheMeantOne) {
  struct Case {
    const wchar_t* reported;
    const wchar_t* meant;
    bool same;
  } cases[] = {
      {L"\\\\?\\C:\\Veltro\\Veltro9\\veltro9.exe", L"C:\\Veltro\\Veltro9\\veltro9.exe", true},
      {L"\\\\?\\C:\\VELTRO\\Veltro9\\A.EXE", L"c:\\veltro\\veltro9\\a.exe", true},
      {L"\\\\?\\C:\\\u00dcbung\\\u00c9t\u00e9", L"C:\\\u00fcBUNG\\\u00e9T\u00c9", true},
      {L"\\\\?\\C:\\Veltro\\data", L"C:/Veltro//data/", true},
      {L"\\\\?\\D:\\", L"D:\\", true},
      {L"\\\\?\\UNC\\server\\share\\profile\\AppData", L"\\\\server\\share\\profile\\AppData", true},
      {L"C:\\Veltro\\a.exe", L"C:\\Veltro\\a.exe", true},
      // A junction or link somewhere on the way, or in place of the file.
      {L"\\\\?\\C:\\Windows\\System32\\drivers\\etc\\hosts", L"D:\\Veltro\\Veltro9\\veltro9.exe.resume", false},
      {L"\\\\?\\C:\\Windows\\Veltro9\\a.exe", L"C:\\Veltro\\Veltro9\\a.exe", false},
      {L"\\\\?\\E:\\Veltro\\a.exe", L"D:\\Veltro\\a.exe", false},
      {L"\\\\?\\C:\\Veltro\\x\\a.exe", L"C:\\Veltro\\a.exe", false},
      {L"\\\\?\\C:\\Veltro", L"C:\\Veltro\\a.exe", false},
      {L"\\\\?\\UNC\\server\\share\\a.exe", L"C:\\share\\a.exe", false},
      {L"\\\\?\\Volume{0b1d6a2e-0000-0000-0000-100000000000}\\a.exe", L"C:\\a.exe", false},
      {L"", L"C:\\Veltro\\a.exe", false},  // no final path could be read
      // Text no caller means: relative, dotted, a short name (the wrapper retries the long form).
      {L"\\\\?\\C:\\Veltro\\a.exe", L"Veltro\\a.exe", false},
      {L"\\\\?\\C:\\Veltro\\a.exe", L"C:Veltro\\a.exe", false},
      {L"\\\\?\\C:\\Veltro\\a.exe", L"C:\\Veltro\\.\\a.exe", false},
      {L"\\\\?\\C:\\Veltro\\a.exe", L"C:\\Other\\..\\Veltro\\a.exe", false},
      {L"\\\\?\\C:\\Program Files\\a.exe", L"C:\\PROGRA~1\\a.exe", false},
      {L"\\\\?\\UNC\\server", L"\\\\server", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.same, isMeantPath(c.reported, c.meant)) << c.reported << " / " << c.meant;
}

TEST(SafePath, FullPathSplitsIntoFolderAndPlainName) {
  struct Case {
    const wchar_t* path;
    bool ok;
    const wchar_t* folder;
    const wchar_t* name;
  } cases[] = {
      {L"C:\\Veltro\\veltro9.exe", true, L"C:\\Veltro\\", L"veltro9.exe"},
      {L"C:\\a.txt", true, L"C:\\", L"a.txt"},
      {L"C:/Veltro/a.txt", true, L"C:/Veltro\\", L"a.txt"},
      {L"C:\\Veltro\\", false, L"", L""},
      {L"a.txt", false, L"", L""},
      {L"\\a.txt", false, L"", L""},
      {L"C:\\Veltro\\..", false, L"", L""},
      {L"C:\\Veltro\\a.exe:stream", false, L"", L""},
  };
  for (const Case& c : cases) {
    std::wstring folder, name;
    EXPECT_EQ(c.ok, splitFolderAndName(c.path, folder, name)) << c.path;
    if (c.ok) {
      EXPECT_EQ(c.folder, folder) << c.path;
      EXPECT_EQ(c.name, name) << c.path;
    }
  }
}
