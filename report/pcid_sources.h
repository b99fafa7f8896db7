// Where the PC identifier comes from and where it is saved: the registry value "pcmac", the data file
// shared with the emulator and the network adapters. Replaceable for tests; any thread.
#pragma once
#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace report {

// The 8-byte hardware address field of one adapter, as the system lists it.
using AdapterAddress = std::array<unsigned char, 8>;

struct PcidSources {
  // The registry value "pcmac" (empty when missing).
  std::function<std::wstring()> readRegistry;
  // Up to 128 bytes of the shared data file (empty when missing).
  std::function<std::string()> readDataFile;
  // Hardware addresses of all adapters, in the order the system lists them.
  std::function<std::vector<AdapterAddress>()> listAdapters;
  // Writes "pcmac"; on failure returns false and the last-error code in `error`.
  std::function<bool(const std::wstring& value, DWORD& error)> saveRegistry;
};

// The real sources: HKCU "Software\rezi\" (64-bit view), "harlenco_corvane.data" in the roaming
// application-data folder, GetAdaptersInfo.
PcidSources win32PcidSources();

// Single Win32 operations behind win32PcidSources, exposed for the wrapper test.
std::wstring readPcmacValue();
bool savePcmacValue(const std::wstring& value, DWORD& error);
std::string readCorvaneFile(const std::wstring& path);
std::wstring corvaneFilePath();
std::vector<AdapterAddress> listAdapterAddresses();

}  // namespace report
