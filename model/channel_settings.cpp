#include "model/channel_settings.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstring>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "model/downloader_model.h"
#include "model/json_parse.h"
#include "model/profile_text.h"
#include "model/run_player.h"
#include "utility/ufile.h"
#include "utility/untrusted_text.h"
#include "utility/user_key.h"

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
// The emulator's configuration and data.ini are a few kilobytes; a user can give a file there any size
// (a sparse one costs no disk space), which must not be read whole into this 32-bit process.
const int64_t kMaxEditedFileBytes = 4 << 20;

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"RIViri";

// The emulator's files lie in the install folder, which a user can change: they are read and
// written only through checked handles. Reading through a planted link would copy a file the user
// cannot read into one they can.
bool readWholeFile(const std::wstring& path, std::string& out) {
  common::ScopedFile h;
  if (common::safefile::openFile(path, GENERIC_READ, FILE_SHARE_READ, common::safefile::Create::kExisting, h) !=
      common::safefile::Outcome::kDone)
    return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(h.get(), &size)) return false;
  if (size.QuadPart > kMaxEditedFileBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  char buffer[65536];
  DWORD n = 0;
  out.clear();
  while (true) {
    if (!ReadFile(h.get(), buffer, sizeof(buffer), &n, nullptr)) return false;
    if (n == 0) break;
    out.append(buffer, n);
    // It may grow while it is read.
    if (static_cast<int64_t>(out.size()) > kMaxEditedFileBytes) {
      SetLastError(ERROR_FILE_TOO_LARGE);
      return false;
    }
  }
  return true;
}

// Writes beside the target and renames the result over it, so a failure never leaves half a file.
bool replaceFile(const std::wstring& path, const std::string& bytes) {
  return common::safefile::replaceFile(path, bytes.data(), bytes.size()) == common::safefile::Outcome::kDone;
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
  // A Run key of the user's made a link to another (HKLM's) is not written through.
  std::wstring why;
  LONG rc = utility::userkey::open(kRunKey, KEY_SET_VALUE, false, key, why);
  if (rc != ERROR_SUCCESS) {
    if (!why.empty())
      VLOG("DownloaderModel::applyChannelSettings", L"refused [HKEY_CURRENT_USER\\%s]: %s", kRunKey, why.c_str());
    VLOG("DownloaderModel::applyChannelSettings", L"open run key failed, error = %d", static_cast<int>(rc));
    return;
  }
  RegDeleteValueW(key.get(), kRunValue);
}

// The section is edited as text and the file replaced whole, as the profile API would leave it: a
// UTF-16 file (with its byte-order mark) stays UTF-16 (edited as UTF-8), any other is ANSI text, as
// the ANSI profile call reads it. Values written with that call pass through the ANSI code page in
// either form. False when a UTF-16 file is not valid UTF-16 (it is then left alone).
bool dataIniBytes(const std::string& existing, const std::vector<ProfileEntry>& entries, std::string& out) {
  std::vector<std::pair<std::string, std::string>> values;
  if (existing.size() >= 2 && existing[0] == '\xFF' && existing[1] == '\xFE') {
    std::wstring wide((existing.size() - 2) / 2, L'\0');
    if (!wide.empty()) std::memcpy(&wide[0], existing.data() + 2, wide.size() * sizeof(wchar_t));
    const std::string text = common::toUtf8(wide);
    if (text.empty() && !wide.empty()) return false;
    for (const ProfileEntry& e : entries) {
      const std::wstring value = e.ansi ? common::fromAnsi(common::toAnsi(e.value)) : e.value;
      values.push_back({common::toUtf8(e.key), common::toUtf8(value)});
    }
    const std::wstring edited = common::fromUtf8(profiletext::setValues(text, "setting", values));
    out = existing.substr(0, 2) +
          std::string(reinterpret_cast<const char*>(edited.data()), edited.size() * sizeof(wchar_t));
    return true;
  }
  for (const ProfileEntry& e : entries) values.push_back({common::toAnsi(e.key), common::toAnsi(e.value)});
  out = profiletext::setValues(existing, "setting", values);
  return true;
}

void writeDataIni(const std::wstring& iniPath, const ChannelSettings& settings) {
  const std::vector<ProfileEntry> entries = dataIniEntries(settings);
  // Due right after the two keys that ask for it; the file below is written in one piece.
  if (removesRunValue(settings)) deleteRunValue();
  if (entries.empty()) return;
  std::string existing;
  if (!readWholeFile(iniPath, existing) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    VLOG("DownloaderModel::applyChannelSettings", L"read %s failed, error = %d", iniPath.c_str(),
         static_cast<int>(GetLastError()));
    return;
  }
  std::string bytes;
  if (!dataIniBytes(existing, entries, bytes)) {
    VLOG("DownloaderModel::applyChannelSettings", L"%s is no valid UTF-16 text, left as it is", iniPath.c_str());
    return;
  }
  if (!replaceFile(iniPath, bytes))
    VLOG("DownloaderModel::applyChannelSettings", L"write %s failed, error = %d", iniPath.c_str(),
         static_cast<int>(GetLastError()));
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
  json::parse(doc, body.data(), body.size());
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
