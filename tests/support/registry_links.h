// Registry links planted by tests of the elevated process's registry writes: a key of the user's hive
// made a link (REG_OPTION_CREATE_LINK with its "SymbolicLinkValue") to a key anywhere, as any program
// of the user can make one. Wine 8 keeps and follows such links as Windows does. Test thread.
#pragma once
#include <windows.h>

#include <string>

namespace testing_support {

// For its life, HKEY_CURRENT_USER\`subKey` (which must not exist yet) is a link to the key `target`
// (a name the system's registry knows, "\Registry\Machine\Software\..."); afterwards the link itself
// is deleted, never the key it leads to.
class PlantedRegistryLink {
 public:
  PlantedRegistryLink(std::wstring subKey, const std::wstring& target);
  ~PlantedRegistryLink();
  PlantedRegistryLink(const PlantedRegistryLink&) = delete;
  PlantedRegistryLink& operator=(const PlantedRegistryLink&) = delete;
  bool made() const { return made_; }

 private:
  std::wstring subKey_;
  bool made_ = false;
};

// Whether HKEY_LOCAL_MACHINE\`key` (64-bit view) holds a value named `value`.
bool machineKeyHasValue(const std::wstring& key, const wchar_t* value);

}  // namespace testing_support
