#include "app/start_up_resources.h"

#include "model/downloader_model.h"
#include "resources/font_setup.h"
#include "resources/skin_startup.h"
#include "ui/resource_skin_source.h"

namespace app {

// Earlier versions left a "fonts" folder in the per-user data folder. It is left as it is: it lies in
// a folder the user controls, and removing a tree there as administrator is exactly the kind of work
// a planted link turns against other files, for a few hundred kilobytes.
common::ScopedFontResource loadStartUpResources(HINSTANCE instance, DownloaderModel* model) {
  common::ScopedFontResource font = resources::registerArchivedFont(instance, 130, model->getFontFileName());
  resources::prepareSkin(instance, model->getLanguageLocale());
  ui::useResourceSkinSource();
  ui::applyUiLanguageDirection();
  return font;
}

}  // namespace app
