#include "report/pcid_sources.h"

#include <iphlpapi.h>

#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "utility/ufile.h"
#include "utility/unelevated_access.h"
#include "utility/user_key.h"

namespace report {
namespace {
const wchar_t kPcmacKey[] = L"Software\\rezi\\";
const wchar_t kPcmacValue[] = L"pcmac";
const wchar_t kCorvaneFile[] = L"harlenco_corvane.data";
const DWORD kDataFileMaxBytes = 128;
}  // namespace

std::wstring readPcmacValue() {
  common::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPcmacKey, 0, KEY_READ | KEY_WOW64_64KEY, key.receive()) != ERROR_SUCCESS) {
    return std::wstring();
  }
  wchar_t buffer[512] = {0};
  DWORD type = 0;
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  if (RegQueryValueExW(key.get(), kPcmacValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::wstring();
  }
  buffer[size / sizeof(wchar_t)] = L'\0';
  return std::wstring(buffer);
}

bool savePcmacValue(const std::wstring& value, DWORD& error) {
  common::ScopedRegKey key;
  // The key is the user's: one they made a registry link (to HKLM's Run key, say) is not written through.
  std::wstring why;
  LONG status = utility::userkey::open(kPcmacKey, KEY_SET_VALUE | KEY_WOW64_64KEY, true, key, why);
  if (status != ERROR_SUCCESS) {
    if (!why.empty())
      VLOG("vbox::GoogleAnalytics::calcPCID", L"refused [HKEY_CURRENT_USER\\%s]: %s", kPcmacKey, why.c_str());
    error = static_cast<DWORD>(status);
    return false;
  }
  DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  status = RegSetValueExW(key.get(), kPcmacValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  if (status != ERROR_SUCCESS) {
    error = static_cast<DWORD>(status);
    return false;
  }
  return true;
}

std::wstring corvaneFilePath() {
  // Read without the shell, which would record the folder under a key the user may have linked elsewhere.
  std::wstring path = utility::ufile::appDataDir();
  if (path.empty()) return path;
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + kCorvaneFile;
}

std::string readCorvaneFile(const std::wstring& path) {
  if (path.empty()) return std::string();
  // The roaming folder is wherever the user's registry says: what lies in a folder the user could not
  // have written to without administrator rights is not the user's file, and is not read.
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
  std::wstring why;
  if (!utility::unelevated::userMayAdd(folder, FILE_ADD_FILE, why)) {
    VLOG("vbox::GoogleAnalytics::calcPCID", L"refused [%s]: %s", folder.c_str(), why.c_str());
    return std::string();
  }
  // The file lies in the user's own folder and what it holds ends up in the log and the user's registry:
  // it is opened through the link-safe helper, so a link or a second name planted there for a file the
  // user cannot read is refused instead of read.
  common::ScopedFile file;
  if (common::safefile::openFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 common::safefile::Create::kExisting, file) != common::safefile::Outcome::kDone)
    return std::string();
  char buffer[kDataFileMaxBytes];
  DWORD total = 0;
  while (total < kDataFileMaxBytes) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer + total, kDataFileMaxBytes - total, &got, nullptr) || got == 0) break;
    total += got;
  }
  return std::string(buffer, total);
}

std::vector<AdapterAddress> listAdapterAddresses() {
  std::vector<AdapterAddress> result;
  ULONG size = 0;
  DWORD status = GetAdaptersInfo(nullptr, &size);
  if (status != ERROR_BUFFER_OVERFLOW || size == 0) return result;
  std::vector<unsigned char> buffer;
  for (int attempt = 0; attempt < 3; ++attempt) {  // the list may grow between the two calls
    buffer.assign(size, 0);
    status = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    if (status != ERROR_BUFFER_OVERFLOW) break;
  }
  if (status != ERROR_SUCCESS) {
    VLOG("report::listAdapterAddresses", L"GetAdaptersInfo error %u", static_cast<unsigned>(status));
    return result;
  }
  for (auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); info; info = info->Next) {
    AdapterAddress address{};
    for (size_t i = 0; i < address.size(); ++i) address[i] = info->Address[i];
    result.push_back(address);
  }
  return result;
}

PcidSources win32PcidSources() {
  PcidSources sources;
  sources.readRegistry = readPcmacValue;
  sources.readDataFile = [] { return readCorvaneFile(corvaneFilePath()); };
  sources.listAdapters = listAdapterAddresses;
  sources.saveRegistry = savePcmacValue;
  return sources;
}

}  // namespace report
