#include "model/channel_settings.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "common/handles.h"
#include "common/log.h"
#include "common/text.h"
#include "model/downloader_model.h"
#include "model/run_player.h"
#include "utility/ufile.h"
#include "utility/untrusted_text.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";
// Writing the document back recurses once per level; far more than any real configuration.
const int kMaxConfigDepth = 64;

// The deepest nesting of arrays and objects in JSON text (brackets inside strings do not count).
int nestingDepth(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"RIViri";

bool readWholeFile(const std::wstring& path, std::string& out) {
  common::ScopedFile h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  bool ok = true;
  char buffer[65536];
  DWORD n = 0;
  out.clear();
  while (true) {
    if (!ReadFile(h.get(), buffer, sizeof(buffer), &n, nullptr)) {
      ok = false;
      break;
    }
    if (n == 0) break;
    out.append(buffer, n);
  }
  return ok;
}

// Writes beside the target and moves the result over it, so a failure never leaves half a file.
bool replaceFile(const std::wstring& path, const std::string& bytes) {
  const std::wstring temp = path + L".tmp";
  common::ScopedFile h(
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  DWORD written = 0;
  bool ok = WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  ok = h.close() && ok;
  if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

void writeChannelNumber(const std::wstring& installPath, const std::wstring& machineChannel) {
  const std::wstring path = joinInstallPath(installPath, L"vms\\config\\corvanes.config");
  if (!utility::ufile::fileExists(path)) {
    VLOG("DownloaderModel::applyChannelSettings", L"corvanes config not exist!!");
    return;
  }
  std::string text;
  if (!readWholeFile(path, text)) {
    VLOG("DownloaderModel::applyChannelSettings", L"read corvanes config failed, error = %d",
         static_cast<int>(GetLastError()));
    return;
  }
  std::string out, oldValue;
  switch (rewriteChannelOpenId(text, common::toUtf8(machineChannel), out, oldValue)) {
    case ConfigRewrite::NotObject:
      VLOG("DownloaderModel::applyChannelSettings", L"not object!");
      return;
    case ConfigRewrite::NoChannelId:
      VLOG("DownloaderModel::applyChannelSettings", L"no channel id");
      return;
    case ConfigRewrite::Rewritten:
      break;
  }
  if (!replaceFile(path, out)) {
    VLOG("DownloaderModel::applyChannelSettings", L"write corvanes config failed, error = %d",
         static_cast<int>(GetLastError()));
    return;
  }
  VLOG("DownloaderModel::applyChannelSettings", L"write openid sucess. first %s current:%s",
       machineChannel.c_str(), common::fromUtf8(oldValue).c_str());
}

bool downloadWithTries(const ChannelSettingsIo& io, const std::wstring& url, const std::wstring& path) {
  for (int attempt = 1; attempt <= io.tries; ++attempt) {
    if (io.download && io.download(url, path)) return true;
    VLOG("DownloaderModel::applyChannelSettings", L"download %s failed, try %d", url.c_str(), attempt);
    Sleep(io.retryPauseMs);
  }
  return false;
}

void deleteRunValue() {
  common::ScopedRegKey key;
  LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.receive());
  if (rc != ERROR_SUCCESS) {
    VLOG("DownloaderModel::applyChannelSettings", L"open run key failed, error = %d", static_cast<int>(rc));
    return;
  }
  RegDeleteValueW(key.get(), kRunValue);
}

void writeDataIni(const std::wstring& iniPath, const ChannelSettings& settings) {
  bool runValueHandled = false;
  for (const ProfileEntry& e : dataIniEntries(settings)) {
    // The Run value goes right after the two keys that ask for it.
    if (!runValueHandled && e.key != L"adshow" && e.key != L"cleanmodel") {
      if (removesRunValue(settings)) deleteRunValue();
      runValueHandled = true;
    }
    BOOL ok;
    const std::string file = e.ansi ? common::toAnsi(iniPath) : std::string();
    // A folder name the ANSI code page cannot carry goes through the UTF-16 call instead.
    if (e.ansi && !file.empty() && common::fromAnsi(file) == iniPath) {
      ok = WritePrivateProfileStringA("setting", common::toAnsi(e.key).c_str(), common::toAnsi(e.value).c_str(),
                                      file.c_str());
    } else {
      ok = WritePrivateProfileStringW(L"setting", e.key.c_str(), e.value.c_str(), iniPath.c_str());
    }
    if (!ok)
      VLOG("DownloaderModel::applyChannelSettings", L"write %s failed, error = %d", e.key.c_str(),
           static_cast<int>(GetLastError()));
  }
  if (!runValueHandled && removesRunValue(settings)) deleteRunValue();
}

}  // namespace

ChannelSettings channelSettingsOf(const DownloaderModel& model) {
  ChannelSettings s;
  s.launchH = model.launchH;
  s.launchV = model.launchV;
  s.title = model.title;
  s.runApp = model.runApp;
  s.qqLink = model.qqLink;
  s.shortcutName = model.shortcutName;
  s.shortcutUrl = model.shortcutUrl;
  s.heapSize = model.heapSize;
  s.showAd = model.showAd;
  s.cleanModel = model.cleanModel;
  s.runAppStore = model.runAppStore;
  s.rootEnabled = model.rootEnabled;
  return s;
}

ChannelSettings checkedChannelSettings(const ChannelSettings& in, std::vector<std::wstring>& dropped) {
  ChannelSettings s = in;
  auto check = [&dropped](std::wstring& value, const wchar_t* key, bool ok) {
    if (value.empty() || ok) return;
    dropped.push_back(std::wstring(key) + L" [" + value + L"]");
    value.clear();
  };
  check(s.title, L"title", utility::untrusted::isSingleLine(s.title));
  check(s.heapSize, L"heapsize", utility::untrusted::isSingleLine(s.heapSize));
  check(s.qqLink, L"qqlink", utility::untrusted::isSingleLine(s.qqLink));
  check(s.runApp, L"runapp", utility::untrusted::isPackageName(s.runApp));
  return s;
}

std::vector<ProfileEntry> dataIniEntries(const ChannelSettings& s) {
  std::vector<ProfileEntry> entries;
  if (!s.showAd) entries.push_back({L"adshow", L"0", false});
  if (s.cleanModel) entries.push_back({L"cleanmodel", L"1", false});
  if (s.rootEnabled == 0) entries.push_back({L"useroot", L"0", false});
  if (!s.runAppStore) entries.push_back({L"runappstore", L"0", false});
  if (!s.title.empty()) entries.push_back({L"title", s.title, true});
  if (!s.heapSize.empty()) entries.push_back({L"heapsize", s.heapSize, true});
  if (!s.qqLink.empty()) entries.push_back({L"qqlink", s.qqLink, false});
  if (!s.runApp.empty()) entries.push_back({L"runapp", s.runApp, false});
  return entries;
}

bool removesRunValue(const ChannelSettings& s) { return !s.showAd || s.cleanModel; }

bool hasUsableShortcutName(const ChannelSettings& s) { return utility::untrusted::isSafeName(s.shortcutName); }

std::vector<ChannelDownload> channelDownloads(const ChannelSettings& s) {
  std::vector<ChannelDownload> list;
  auto add = [&list](const std::wstring& url, const std::wstring& fileName) {
    if (utility::untrusted::isWebAddress(url)) list.push_back({url, fileName});
  };
  if (!s.launchH.empty()) add(s.launchH, L"launch_1920.jpg");
  if (!s.launchV.empty()) add(s.launchV, L"launch_1080.jpg");
  if (!s.shortcutUrl.empty() && hasUsableShortcutName(s)) add(s.shortcutUrl, s.shortcutName + L".ico");
  return list;
}

std::wstring channelDataDir(const std::wstring& installPath) { return joinInstallPath(installPath, L"data\\"); }

ConfigRewrite rewriteChannelOpenId(const std::string& text, const std::string& channel, std::string& out,
                                   std::string& oldValue) {
  const bool bom = text.compare(0, 3, kBom) == 0;
  const std::string body = bom ? text.substr(3) : text;
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag>(body.c_str(), body.size());
  if (doc.HasParseError() || !doc.IsObject() || nestingDepth(body) > kMaxConfigDepth) return ConfigRewrite::NotObject;
  auto it = doc.FindMember("channelOpenId");
  if (it == doc.MemberEnd() || !it->value.IsString()) return ConfigRewrite::NoChannelId;
  oldValue.assign(it->value.GetString(), it->value.GetStringLength());
  it->value.SetString(channel.c_str(), static_cast<rapidjson::SizeType>(channel.size()), doc.GetAllocator());
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 4);
  doc.Accept(writer);
  out.assign(bom ? kBom : "");
  out.append(buffer.GetString(), buffer.GetSize());
  return ConfigRewrite::Rewritten;
}

namespace {

// Names and addresses from the open-id document that channelDownloads and the shortcut leave out.
void logRejectedServerText(const ChannelSettings& s) {
  const char* const name = "DownloaderModel::applyChannelSettings";
  const std::wstring* urls[] = {&s.launchH, &s.launchV, &s.shortcutUrl};
  for (const std::wstring* url : urls)
    if (!url->empty() && !utility::untrusted::isWebAddress(*url))
      VLOG(name, L"skip download of [%s]: not an http or https address", url->c_str());
  if (!s.shortcutName.empty() && !hasUsableShortcutName(s))
    VLOG(name, L"skip shortcut icon and shortcut [%s]: %s", s.shortcutName.c_str(),
         utility::untrusted::nameProblem(s.shortcutName));
}

}  // namespace

void applyChannelSettingsTo(const std::wstring& installPath, const std::wstring& machineChannel,
                            const ChannelSettings& received, const ChannelSettingsIo& io) {
  std::vector<std::wstring> dropped;
  const ChannelSettings settings = checkedChannelSettings(received, dropped);
  for (const std::wstring& value : dropped)
    VLOG("DownloaderModel::applyChannelSettings", L"skip %s: not usable in data.ini or a command line", value.c_str());
  logRejectedServerText(settings);
  if (!machineChannel.empty()) writeChannelNumber(installPath, machineChannel);

  const std::wstring dataDir = channelDataDir(installPath);
  if (!utility::ufile::makeDir(dataDir))
    VLOG("DownloaderModel::applyChannelSettings", L"create %s failed, error = %d", dataDir.c_str(),
         static_cast<int>(GetLastError()));

  for (const ChannelDownload& d : channelDownloads(settings)) downloadWithTries(io, d.url, dataDir + d.fileName);

  writeDataIni(dataDir + L"data.ini", settings);

  if (hasUsableShortcutName(settings)) {
    const std::wstring icon = dataDir + settings.shortcutName + L".ico";
    if (utility::ufile::fileExists(icon) && io.createShortcut) {
      io.createShortcut(settings.shortcutName, icon, installPath, joinInstallPath(installPath, kEmulatorExe),
                        L"package=" + settings.runApp);
    }
  }
}
