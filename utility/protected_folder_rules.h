// Who may do what in the folder the installer package is checked and started from, as data: SYSTEM and
// the Administrators group with full control, handed down to everything inside, and nothing inherited
// from the parent folder; and the fresh name such a folder gets. Pure functions; any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace utility {
namespace protectedfolder {

enum class Trustee { kSystem, kAdministrators };

struct AccessEntry {
  Trustee trustee;
  uint32_t access;           // file access rights (FILE_ALL_ACCESS: full control)
  bool inheritedByChildren;  // files and folders made inside get the entry too
};

struct FolderAccess {
  bool blocksInheritance = false;  // no entry of the parent folder applies (a protected DACL)
  std::vector<AccessEntry> entries;
};

// Full control for SYSTEM and Administrators, inherited by the contents; nobody else has any entry, so
// a user's program can neither write into the folder nor open it.
FolderAccess packageFolderAccess();

// The same access as a security descriptor string ("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"), the form
// the system converts into a security descriptor. Empty for an entry it cannot express.
std::wstring toSddl(const FolderAccess& access);

// "VeltroSetup-" and 16 lower-case hexadecimal digits of the random bytes: a name nobody can predict,
// so that nobody can make it in advance and have it taken for ours.
std::wstring folderName(const unsigned char (&random)[8]);

}  // namespace protectedfolder
}  // namespace utility
