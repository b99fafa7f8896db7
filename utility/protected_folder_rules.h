// Who may do what in the folders the installer package is downloaded into, checked and started from,
// as data: SYSTEM and the Administrators group with full control, handed down to everything inside,
// and nothing inherited from the parent folder; the names of those folders; and whether a parent found
// on the disk may be used as it is. Pure functions; any thread.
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
  bool ownedByAdministrators = false;  // the Administrators group is made the owner
  bool blocksInheritance = false;      // no entry of the parent folder applies (a protected DACL)
  std::vector<AccessEntry> entries;
};

// Owned by Administrators; full control for SYSTEM and Administrators, inherited by the contents;
// nobody else has any entry, so a user's program can neither write into the folder nor open it.
FolderAccess packageFolderAccess();

// The same access as a security descriptor string ("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"), the
// form the system converts into a security descriptor. Empty for an entry it cannot express.
std::wstring toSddl(const FolderAccess& access);

// The one folder under the common application data folder that holds the package folders.
extern const wchar_t kParentName[];  // "VeltroSetup"

// 16 lower-case hexadecimal digits of the random bytes: the name of one package's folder.
std::wstring folderName(const unsigned char (&random)[8]);
// Whether `name` is such a name (what an earlier run may have left in the parent).
bool isFolderName(const std::wstring& name);

// What the system says of a folder's access: its owner and its DACL's entries, the trustees as SID
// strings ("S-1-5-18").
enum class EntryKind { kAllow, kDeny, kOther };
struct FoundEntry {
  EntryKind kind;
  std::wstring sid;
};
struct FoundAccess {
  std::wstring owner;
  bool hasDacl = false;  // false: no DACL at all, which gives everybody everything
  std::vector<FoundEntry> entries;
};

// The trustees a parent folder may belong to and give rights to: SYSTEM, Administrators, and the
// owner of the common application data folder it lies in (whoever owns that can take any folder in
// it anyway; under Wine, which keeps no owners, it is the one owner every file reports).
std::vector<std::wstring> trustedTrustees(const std::wstring& ownerOfCommonData);

// Null when a parent folder with `access` may hold the packages as it is: owned by one of `trusted`,
// with a DACL whose entries allow nothing to anybody else (an entry that denies takes nothing from
// them; an entry of another kind is not understood and refused). Else why not, for the log.
const wchar_t* refusalOf(const FoundAccess& access, const std::vector<std::wstring>& trusted);

}  // namespace protectedfolder
}  // namespace utility
