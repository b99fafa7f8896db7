// DownloaderModel::loadLanguage: a string bundle into the model's `strings` (UI thread).
#include "model/downloader_model.h"
#include "resources/string_bundle.h"

bool DownloaderModel::loadLanguage(const std::wstring& bundleText) {
  return resources::loadLanguageBundle(bundleText, strings, "DownloaderModel::loadLanguage");
}
