#include "app/start_up_resources.h"

#include "model/downloader_model.h"
#include "resources/font_setup.h"
#include "resources/skin_startup.h"
#include "shipped_fonts.h"  // generated with the fonts archive
#include "ui/resource_skin_source.h"
#include "utility/ufile.h"

namespace app {

std::wstring fontsFolder() { return utility::ufile::appDataDir() + L"\\vtdownloader_en\\fonts\\"; }

void loadStartUpResources(HINSTANCE instance, DownloaderModel* model) {
  const std::wstring folder = fontsFolder();
  if (!utility::ufile::fileExists(folder)) utility::ufile::makeDir(folder);
  resources::unpackFontsAndRegister(instance, 130, folder, model->getFontFileName(),
                                    resources::shippedFiles(fonts_archive::kFiles));
  resources::prepareSkin(instance, model->getLanguageLocale());
  ui::useResourceSkinSource();
  ui::applyUiLanguageDirection();
}

void releaseStartUpResources(const std::wstring& fontFileName) {
  resources::unregisterFont(fontsFolder(), fontFileName);
}

}  // namespace app
