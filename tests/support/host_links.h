// Links planted by tests of link-safe file work. Wine keeps a Windows symbolic link or junction as a
// Unix symbolic link, but Wine 8 makes none itself (CreateSymbolicLinkW reports success without making
// one, FSCTL_SET_REPARSE_POINT is not supported): there the link is made by /bin/ln, which Wine starts
// like any program. On Windows, CreateSymbolicLinkW (developer mode). Test threads only.
#pragma once
#include <string>

namespace testing_support {

// Makes `link` a symbolic link to `target` (an existing file or folder; both Windows paths). False
// when no link could be made.
bool makeLink(const std::wstring& link, const std::wstring& target, bool targetIsFolder);
// Removes the link itself, never what it points at.
void removeLink(const std::wstring& link, bool targetIsFolder);

// Takes from the user the right to add files and folders to `folder`, as a folder only administrators
// write (all users' Startup folder, the system folder) is. Under Wine the folder's Unix mode loses its
// write bits: Wine then reports an access that grants the user reading only, while this process (root
// there) can still write, as an administrator can on Windows. On Windows, a protected DACL to that
// effect. False when it could not be done.
bool makeUnwritableForTheUser(const std::wstring& folder);
// Gives the right back (the temporary folders are then removed as usual).
void makeWritableForTheUser(const std::wstring& folder);

// A folder the user cannot write while the object lives.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::wstring folder) : folder_(std::move(folder)), made_(makeUnwritableForTheUser(folder_)) {}
  ~UnwritableFolder() {
    if (made_) makeWritableForTheUser(folder_);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  bool made() const { return made_; }

 private:
  std::wstring folder_;
  bool made_;
};

// A link that is removed when the object goes, before the temporary folders it lies in are.
class PlantedLink {
 public:
  PlantedLink(std::wstring link, const std::wstring& target, bool targetIsFolder)
      : link_(std::move(link)), folder_(targetIsFolder), made_(makeLink(link_, target, targetIsFolder)) {}
  ~PlantedLink() {
    if (made_) removeLink(link_, folder_);
  }
  PlantedLink(const PlantedLink&) = delete;
  PlantedLink& operator=(const PlantedLink&) = delete;
  bool made() const { return made_; }

 private:
  std::wstring link_;
  bool folder_;
  bool made_;
};

}  // namespace testing_support
