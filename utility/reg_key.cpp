/*
 * Opens one registry key into a scoped handle and reads values from it as narrow strings, logging
 * each failure. RegRead needs a key that RegRegOpen opened.
 */
#include "utility/reg_key.h"

#include "common/log.h"
#include "common/text.h"

namespace utility {

LONG RegKey::RegRegOpen(HKEY root, const std::string& subKey, REGSAM access) {
  // A held key is closed first, so a failed open leaves no key open.
  close();
  LONG status = RegOpenKeyExA(root, subKey.c_str(), 0, access, m_hKey.receive());
  if (status != ERROR_SUCCESS) {
    m_hKey.release();  // a failed open leaves no key to close
    VLOG("utility::RegKey::RegRegOpen", L"open reg = %s, lastError = %d", common::fromAnsi(subKey).c_str(),
         static_cast<int>(GetLastError()));
  }
  return status;
}

LONG RegKey::RegRead(const std::string& valueName, std::string& value) {
  if (!m_hKey) {
    VLOG("utility::RegKey::RegRead", L"m_hKey is null, query reg = %s", common::fromAnsi(valueName).c_str());
    return -1;
  }
  // One extra byte keeps room for the terminator even when all 1024 bytes are filled.
  char buffer[1024 + 1] = {};
  DWORD size = 1024;
  LONG status = RegQueryValueExA(m_hKey.get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS) {
    VLOG("utility::RegKey::RegRead", L"read reg lastError = %d", static_cast<int>(GetLastError()));
    return status;
  }
  buffer[size < 1024 ? size : 1024] = '\0';
  value = buffer;
  return status;
}

void RegKey::close() {
  m_hKey.reset();
}

}  // namespace utility
