// Where the framework reads skin files and texts from: the application installs a source at start-up
// (its skin archive, "skin" folder and text table), tests install theirs. The framework knows nothing
// else of how skins are packed. UI thread only.
#pragma once
#include <string>

namespace fw {

class SkinSource {
 public:
  virtual ~SkinSource() = default;
  // The copy of `name` that overrides the embedded one (a file on disk); false when there is none.
  virtual bool readOverride(const std::wstring& name, std::string& bytes) = 0;
  // The copy shipped inside the executable; false when there is none.
  virtual bool readEmbedded(const std::wstring& name, std::string& bytes) = 0;
  // "@id" -> the text of the current language; anything else as written.
  virtual std::wstring text(const std::wstring& textOrReference) = 0;
};

// Installs `source` (not owned: it outlives every window). nullptr restores the empty source, which
// has no files and returns texts as written.
void setSkinSource(SkinSource* source);
SkinSource& skinSource();

// True for a path inside the skin: relative, no drive, no leading separator, no ".." component.
// Layouts may name only such files (images, includes): never a file elsewhere on the disk.
bool isSkinRelativePath(const std::wstring& name);

}  // namespace fw
