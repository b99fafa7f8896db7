// The real side effects of the channel settings: WinINet downloads and the desktop shell link.
#include "model/channel_settings.h"
#include "net/http_downloader.h"
#include "utility/disk.h"
#include "utility/ufile.h"

ChannelSettingsIo defaultChannelSettingsIo() {
  ChannelSettingsIo io;
  io.download = [](const std::wstring& url, const std::wstring& path) {
    utility::CHttpDownloader downloader;
    if (downloader.download2file(url, path, nullptr, false)) return true;
    utility::ufile::removeFile(path);  // a failed try leaves nothing that looks like an image
    return false;
  };
  io.createShortcut = &helper::disk::createShortcut;
  return io;
}
