// Owner of one open registry key with logged open and read operations (narrow names, ANSI code page).
// One thread at a time.
#pragma once
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace utility {

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { close(); }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  LONG RegRegOpen(HKEY root, const std::string& subKey, REGSAM access);
  // -1 when no key is open; values of 1024 bytes or more fail and leave `value` unchanged.
  LONG RegRead(const std::string& valueName, std::string& value);
  void close();
  bool isOpen() const { return static_cast<bool>(m_hKey); }

 private:
  common::ScopedRegKey m_hKey;
};

}  // namespace utility
