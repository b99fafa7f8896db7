// The real side effects of the channel settings: WinINet downloads and the desktop shell link.
#include "model/channel_settings.h"
#include "net/http_downloader.h"
#include "utility/disk.h"
#include "utility/ufile.h"

ChannelSettingsIo defaultChannelSettingsIo() {
  ChannelSettingsIo io;
  io.download = [](const std::wstring& url, const std::wstring& path) {
    // The file goes beside the target first: a failed try must not cost the copy an earlier
    // installation left (the shortcut is made from it), and must leave nothing that looks like an image.
    const std::wstring temp = path + L".download";
    utility::CHttpDownloader downloader;
    bool ok = downloader.download2file(url, temp, nullptr, false) &&
              utility::ufile::moveFile(temp, path, MOVEFILE_REPLACE_EXISTING);
    if (!ok && utility::ufile::fileExists(temp)) utility::ufile::removeFile(temp);
    return ok;
  };
  io.createShortcut = &helper::disk::createShortcut;
  return io;
}
