// The real side effects of the channel settings: downloads (WinINet, then libcurl) and the desktop
// shell link.
#include "common/text.h"
#include "model/channel_settings.h"
#include "net/curl_downloader.h"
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
    bool fetched = downloader.download2file(url, temp, nullptr, false);
    if (!fetched) {
      // libcurl next: WinINet believes no later HTTPS answer of a server it answered before where it
      // reports one certificate for every connection (Wine; net/wininet_own_chain.h).
      utility::ufile::removeFile(temp);
      VTCurlDownloader curl;
      fetched = curl.downloadFile(common::toAnsi(temp), common::toAnsi(url), nullptr);
    }
    bool ok = fetched && utility::ufile::moveFile(temp, path, MOVEFILE_REPLACE_EXISTING);
    if (!ok && utility::ufile::fileExists(temp)) utility::ufile::removeFile(temp);
    return ok;
  };
  io.createShortcut = &helper::disk::createShortcut;
  return io;
}
