/*
 * Connects the UI framework to resources/. ResourceSkinSource forwards skin override reads,
 * embedded skin reads and text lookups to the resources functions. useResourceSkinSource installs
 * one static instance, and applyUiLanguageDirection switches the right-to-left mode from the UI
 * language.
 */
#include "ui/resource_skin_source.h"

#include "config/language.h"
#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "ui/framework/display_mode.h"
#include "ui/framework/skin_source.h"

namespace ui {
namespace {

class ResourceSkinSource : public fw::SkinSource {
 public:
  bool readOverride(const std::wstring& name, std::string& bytes) override {
    return resources::readSkinOverride(name, bytes);
  }
  bool readEmbedded(const std::wstring& name, std::string& bytes) override {
    return resources::readEmbeddedSkinFile(name, bytes);
  }
  std::wstring text(const std::wstring& textOrReference) override { return resources::resolveText(textOrReference); }
};

}  // namespace

void useResourceSkinSource() {
  // A static instance keeps the registered pointer valid for the whole process, and repeated calls
  // install the same object.
  static ResourceSkinSource source;
  fw::setSkinSource(&source);
}

void applyUiLanguageDirection() { fw::setRightToLeftMode(language::isRightToLeft(resources::uiLanguage())); }

}  // namespace ui
