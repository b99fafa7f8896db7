// The channel's settings written into the installed emulator after the installer has run: the channel
// number in its JSON configuration, "data.ini" keys, downloaded images and icon, the Run value and a
// desktop shortcut. The decisions are plain functions; applyChannelSettingsTo does the I/O.
// Any thread (the install task in the product; COM must be initialised for the shortcut).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class DownloaderModel;

// The channel's settings as parsed from its open-id configuration (defaults: nothing to change).
struct ChannelSettings {
  std::wstring launchH, launchV, title, runApp, qqLink, shortcutName, shortcutUrl, heapSize;
  bool showAd = true;
  bool cleanModel = false;
  bool runAppStore = true;
  int rootEnabled = -1;  // -1 not given, 0, 1
};
ChannelSettings channelSettingsOf(const DownloaderModel& model);

// The settings with every value that goes into "data.ini" or the shortcut's command line checked: the
// texts on one line (a line break would add keys or sections to the file), the app to run a package
// name. A value that fails is cleared and described in `dropped`, for the log.
ChannelSettings checkedChannelSettings(const ChannelSettings& settings, std::vector<std::wstring>& dropped);

// One key of the "setting" section of "data.ini"; `ansi` values pass through the ANSI code page, as
// the ANSI profile call would take them.
struct ProfileEntry {
  std::wstring key;
  std::wstring value;
  bool ansi = false;
};
std::vector<ProfileEntry> dataIniEntries(const ChannelSettings& settings);
// True when the emulator's start-up Run value is to be deleted (no ads, or the clean model).
bool removesRunValue(const ChannelSettings& settings);

// One file fetched into the data folder.
struct ChannelDownload {
  std::wstring url;
  std::wstring fileName;
};
// Only http and https addresses; the icon only under a name that is safe as a file name.
std::vector<ChannelDownload> channelDownloads(const ChannelSettings& settings);
// The shortcut name can name the icon file and the desktop shortcut (not empty, one safe component).
bool hasUsableShortcutName(const ChannelSettings& settings);

// "<installPath>data\" with a separator between the two when the folder has none at its end.
std::wstring channelDataDir(const std::wstring& installPath);

enum class ConfigRewrite {
  Rewritten,    // `out` holds the new text, `oldValue` the replaced string
  NotObject,    // not JSON, the root is not an object, or nested more than 64 deep
  NoChannelId,  // no string member "channelOpenId"
};
// Replaces the string member "channelOpenId" by `channel` (UTF-8) and re-serialises the whole document
// with 4-space indentation, member order kept (and a UTF-8 byte-order mark kept when there was one).
ConfigRewrite rewriteChannelOpenId(const std::string& text, const std::string& channel, std::string& out,
                                   std::string& oldValue);

// The actions with side effects, replaceable by tests.
struct ChannelSettingsIo {
  std::function<bool(const std::wstring& url, const std::wstring& path)> download;  // one try
  std::function<void(const std::wstring& name, const std::wstring& iconPath, const std::wstring& workingDir,
                     const std::wstring& target, const std::wstring& arguments)>
      createShortcut;
  DWORD retryPauseMs = 200;
  int tries = 3;
};
// WinINet downloads and the desktop shell link.
ChannelSettingsIo defaultChannelSettingsIo();

// Every step runs whatever became of the ones before it; failures are logged, nothing is reported.
void applyChannelSettingsTo(const std::wstring& installPath, const std::wstring& machineChannel,
                            const ChannelSettings& settings, const ChannelSettingsIo& io);
