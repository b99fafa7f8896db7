// DownloaderModel::init: the identity of this run from the executable's file name and command line,
// the derived language, font, analytics and install folder, then the first background work. UI thread.
#include <vector>

#include "common/log.h"
#include "config/config_imp.h"
#include "config/language.h"
#include "model/downloader_model.h"
#include "model/identity.h"

namespace {

// The full path of the running executable (the buffer grows for long paths instead of truncating).
std::wstring moduleFileName() {
  // GetModuleFileNameW returns the full buffer size when it truncates. The buffer then doubles
  // (260, 520, … 33280), and the loop gives up with an empty path once it has reached 32768
  // characters.
  std::vector<wchar_t> buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return L"";
    if (got < buffer.size()) return std::wstring(buffer.data(), got);
    if (buffer.size() >= 32768) return L"";
    buffer.assign(buffer.size() * 2, L'\0');
  }
}

}  // namespace

// The identity, language, edition and install folder are all set before the reporting and URL
// workers are started.
void DownloaderModel::init(const wchar_t* commandLine) {
  initIdentity(moduleFileName(), commandLine);
  startReporting();
  startPlayerUrlWorker();
}

void DownloaderModel::initIdentity(const std::wstring& modulePath, const wchar_t* commandLine) {
  ConfigImp* config = ConfigImp::instance();
  const std::wstring stem = identity::stemOf(modulePath);
  VLOG("DownloaderModel::init", L"DownloaderModel exe filename= %s", stem.c_str());

  const identity::FileIdentity parsed = identity::parseStem(stem);
  if (parsed.present) {
    VLOG("DownloaderModel::init", L"type: %s, package:%s, openID:%s google id %s", parsed.type.c_str(),
         parsed.package.c_str(), parsed.openId.c_str(), (googleId + parsed.googleId).c_str());
    VLOG("DownloaderModel::init", L"model. type: %s, language %s package:%s, openID:%s", parsed.type.c_str(),
         parsed.language.c_str(), parsed.package.c_str(), parsed.openId.c_str());
    // Anyone can rename the file: what would reach a command line, a URL or a file name unchecked is
    // dropped, and its default holds.
    std::vector<std::wstring> dropped;
    const identity::FileIdentity id = identity::checkedIdentity(parsed, dropped);
    for (const std::wstring& value : dropped)
      VLOG("DownloaderModel::init", L"ignored from the file name: %s", value.c_str());
    googleId += id.googleId;
    // The open id from the file name replaces only the default "100", so an id set earlier is
    // kept.
    if (!id.openId.empty() && openId == L"100") openId = id.openId;
    // Only codes of up to three characters count. "ens" switches the configuration to "en" but
    // leaves languageCode as it was, so the locale below comes from whatever languageCode held
    // before.
    if (!id.language.empty() && id.language.size() <= 3) {
      if (id.language == L"ens") {
        config->setLanguage(L"en");
      } else {
        config->setLanguage(id.language);
        languageCode = id.language;
      }
    }
    // A package name of five characters or fewer is ignored and the current one kept.
    if (id.package.size() > 5) packageName = id.package;
    // A type with no known edition leaves the configuration's edition unchanged.
    switch (identity::editionOfType(id.type)) {
      case 4: config->setPlayer4(); break;
      case 64: config->setPlayer64(); break;
      case 3: config->setPlayer3(); break;
      case 9: config->setPlayer9(); break;
      default: break;
    }
  }

  // A code from the file name gives the locale. Without one, the system locale gives both the
  // locale and the code.
  if (!languageCode.empty()) {
    languageLocale = language::localeOf(languageCode);
  } else {
    languageLocale = language::systemLocale();
    languageCode = language::codeOf(languageLocale);
  }
  fontInfo = language::fontFor(languageCode);
  applyAnalyticsIds();
  VLOG("DownloaderModel::init", L"openid is %s, package is %s", openId.c_str(), packageName.c_str());

  // This must follow the edition and language steps, because _calcInstallPath picks its registry
  // keys and default folder from them.
  _calcInstallPath();

  if (identity::isAdvertisingOpenId(openId)) config->adId = L"Veltro Installer_200";
  VLOG("DownloaderModel::init", L"ad id : %s", config->adId.c_str());

  if (commandLine) {
    const auto entries = identity::parseCommandLine(commandLine);
    if (!entries.empty()) {
      auto value = [&entries](const wchar_t* key) {
        auto it = entries.find(key);
        return it == entries.end() ? std::wstring() : it->second;
      };
      const std::wstring name = value(L"name"), package = value(L"package"), apkUrl = value(L"apkurl");
      // A game entry is added only when "apkurl" is given. Its name and package may be empty.
      if (!apkUrl.empty()) {
        GameEntry game;
        game.apkUrl = apkUrl;
        game.packageName = package;
        game.name = name;
        gameList.push_back(game);
      }
      VLOG("DownloaderModel::init", L"cmdline is %s, %s, %s", name.c_str(), package.c_str(), apkUrl.c_str());
    }
  }
}

void DownloaderModel::applyAnalyticsIds() {
  ConfigImp* config = ConfigImp::instance();
  analytics.setMeasurementId(config->getMeasurementId());
  analytics.setApiSecret(config->getApiSecret());
}
