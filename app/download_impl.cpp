#include "app/download_impl.h"

#include <curl/curl.h>

#include "app/placeholder_window.h"
#include "common/log.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

bool DownloadImpl::entrance(HINSTANCE instance, const wchar_t* commandLine) {
  (void)commandLine;
  VLOG("DownloadImpl::entrance", L"path %s", utility::ufile::moduleDir().c_str());
  curl_global_init(CURL_GLOBAL_ALL);
  mainWindow_ = app::createPlaceholderWindow(instance, L"Veltro");
  showMainFrame();
  return true;
}

void DownloadImpl::showMainFrame() {
  VLOG("DownloadImpl::showMainFrame", L"create main");
  if (!mainWindow_) return;
  ShowWindow(mainWindow_, SW_SHOW);
  BringWindowToTop(mainWindow_);
  utility::usystem::bringToFront(mainWindow_);
}

void DownloadImpl::shutdown() {
  if (mainWindow_ && IsWindow(mainWindow_)) ShowWindow(mainWindow_, SW_HIDE);
  curl_global_cleanup();
}
