#include "utility/elevated_environment.h"

#include <windows.h>

#include <cwchar>

namespace utility {
namespace elevatedenv {

namespace {

// The name of "NAME=value"; a leading "=" belongs to the name (the "=C:" entries of drive folders).
size_t nameLength(const std::wstring& entry) {
  const size_t eq = entry.find(L'=', 1);
  return eq == std::wstring::npos ? entry.size() : eq;
}

bool sameName(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
  return CompareStringOrdinal(a, static_cast<int>(aLength), b, static_cast<int>(bLength), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<std::wstring> entriesOf(const wchar_t* block) {
  std::vector<std::wstring> entries;
  for (const wchar_t* p = block; p && *p; p += entries.back().size() + 1) entries.push_back(p);
  return entries;
}

std::wstring blockFor(const std::vector<std::wstring>& current, const Folders& folders) {
  const std::wstring& sys = folders.system;
  static const wchar_t* const kNames[] = {L"TEMP", L"TMP", L"windir", L"SystemRoot", L"SystemDrive", L"ComSpec", L"PATH"};
  const std::wstring values[] = {
      folders.temp, folders.temp, folders.windows, folders.windows, folders.windows.substr(0, 2), sys + L"\\cmd.exe",
      sys + L";" + folders.windows + L";" + sys + L"\\Wbem;" + sys + L"\\WindowsPowerShell\\v1.0\\"};
  const size_t kCount = sizeof(kNames) / sizeof(kNames[0]);
  bool given[kCount] = {};
  std::wstring block;
  for (size_t i = 0; i < current.size(); ++i) {
    const std::wstring& entry = current[i];
    const size_t length = nameLength(entry);
    bool repeated = false;
    for (size_t j = 0; j < i && !repeated; ++j)
      repeated = sameName(entry.c_str(), length, current[j].c_str(), nameLength(current[j]));
    if (repeated) continue;
    size_t fixed = 0;
    while (fixed < kCount && !sameName(entry.c_str(), length, kNames[fixed], wcslen(kNames[fixed]))) ++fixed;
    if (fixed < kCount) {
      given[fixed] = true;
      block.append(entry, 0, length).append(L"=").append(values[fixed]);
    } else {
      block += entry;
    }
    block += L'\0';
  }
  for (size_t fixed = 0; fixed < kCount; ++fixed)
    if (!given[fixed]) block.append(kNames[fixed]).append(L"=").append(values[fixed]) += L'\0';
  block += L'\0';
  return block;
}

std::wstring forThisProcess(const std::wstring& tempFolder) {
  Folders folders;
  folders.temp = tempFolder;
  wchar_t path[MAX_PATH + 1] = {0};
  UINT n = GetSystemWindowsDirectoryW(path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) folders.windows.assign(path, n);
  n = GetSystemDirectoryW(path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) folders.system.assign(path, n);
  wchar_t* block = GetEnvironmentStringsW();
  const std::vector<std::wstring> current = entriesOf(block);
  if (block) FreeEnvironmentStringsW(block);
  return blockFor(current, folders);
}

}  // namespace elevatedenv
}  // namespace utility
