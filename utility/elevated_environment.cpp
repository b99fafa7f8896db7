#include "utility/elevated_environment.h"

#include <windows.h>

#include <cwctype>

namespace utility {
namespace elevatedenv {

namespace {

// The name of "NAME=value"; a leading "=" belongs to the name (the "=C:" entries of drive folders).
std::wstring nameOf(const std::wstring& entry) {
  const size_t eq = entry.find(L'=', 1);
  return eq == std::wstring::npos ? entry : entry.substr(0, eq);
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

}  // namespace

std::vector<std::wstring> entriesOf(const wchar_t* block) {
  std::vector<std::wstring> entries;
  for (const wchar_t* p = block; p && *p; p += entries.back().size() + 1) entries.push_back(p);
  return entries;
}

std::wstring blockFor(const std::vector<std::wstring>& current, const Folders& folders) {
  const std::wstring& sys = folders.system;
  const std::vector<std::pair<std::wstring, std::wstring>> fixed = {
      {L"TEMP", folders.temp},
      {L"TMP", folders.temp},
      {L"windir", folders.windows},
      {L"SystemRoot", folders.windows},
      {L"SystemDrive", folders.windows.substr(0, 2)},
      {L"ComSpec", sys + L"\\cmd.exe"},
      {L"PATH", sys + L";" + folders.windows + L";" + sys + L"\\Wbem;" + sys + L"\\WindowsPowerShell\\v1.0\\"},
  };
  std::vector<std::wstring> seen;
  std::wstring block;
  auto add = [&](const std::wstring& name, const std::wstring& entry) {
    const std::wstring key = upper(name);
    for (const std::wstring& s : seen)
      if (s == key) return;
    seen.push_back(key);
    block += entry;
    block += L'\0';
  };
  for (const std::wstring& entry : current) {
    const std::wstring name = nameOf(entry);
    std::wstring replaced = entry;
    for (const auto& f : fixed)
      if (upper(f.first) == upper(name)) replaced = name + L"=" + f.second;
    add(name, replaced);
  }
  for (const auto& f : fixed) add(f.first, f.first + L"=" + f.second);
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
