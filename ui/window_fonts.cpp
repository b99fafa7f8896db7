#include "ui/window_fonts.h"

#include "model/downloader_model.h"
#include "resources/font_setup.h"
#include "ui/framework/paint_manager.h"

namespace ui {

// The shipped fonts carry family names of their own (resources::fontFaceForFile).
std::wstring languageFontFace() {
  std::wstring face = resources::fontFaceForFile(DownloaderModel::instance()->fontInfo.fileName);
  return face.empty() ? L"Tahoma" : face;
}

void useLanguageFace(fw::PaintManager& box) { box.setFontFace(languageFontFace()); }

}  // namespace ui
