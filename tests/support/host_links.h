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
