/*
 * Derives names, folders, registry keys, URLs and analytics identifiers from two pieces of state:
 * the language code and the edition flags, which the setters leave with at most one set. Each
 * vendor URL goes through vendorUrl, which changes it only while a loopback base is held, read
 * from the registry at construction or set later. The single instance is made on first use and
 * lives until the process ends.
 */
#include "config/config_imp.h"

#include "common/log.h"
#include "config/endpoint_override.h"
#include "config/vendor_endpoints.h"

namespace {

// Replaces every "{lang}" with `code`, resuming the search after the inserted code so a code
// holding the token cannot loop: "{lang}-site" with "kr" gives "kr-site".
std::wstring withLang(const std::wstring& pattern, const std::wstring& code) {
  std::wstring out = pattern;
  const std::wstring token = L"{lang}";
  for (size_t at = out.find(token); at != std::wstring::npos; at = out.find(token, at + code.size()))
    out.replace(at, token.size(), code);
  return out;
}

// Exact, case-sensitive comparison: "KR" does not match "kr".
bool isOneOf(const std::wstring& value, std::initializer_list<const wchar_t*> set) {
  for (const wchar_t* s : set)
    if (value == s) return true;
  return false;
}

}  // namespace

ConfigImp* ConfigImp::instance() {
  // A function-local static is initialized once even when first calls race; the object is never
  // deleted.
  static ConfigImp* config = new ConfigImp();
  return config;
}

ConfigImp::ConfigImp() : endpointBase_(endpoint::readOverrideFromRegistry()) {}

// loopbackBase returns empty for anything but an http or https loopback base, so such a value
// turns redirection off instead of keeping the earlier base.
void ConfigImp::setEndpointBase(const std::wstring& base) { endpointBase_ = endpoint::loopbackBase(base); }

std::wstring ConfigImp::vendorUrl(const std::wstring& url) const {
  if (endpointBase_.empty()) return url;
  std::wstring redirected = endpoint::rewriteUrl(url, endpointBase_);
  VLOG("ConfigImp::vendorUrl", L"endpoint override: %s instead of %s", redirected.c_str(), url.c_str());
  return redirected;
}

void ConfigImp::setPlayer4() {
  VLOG("ConfigImp::setPlayer4", L"player is 4");
  isPlayer4 = true;
  isPlayer64 = false;
  isPlayer9 = false;
}

void ConfigImp::setPlayer64() {
  VLOG("ConfigImp::setPlayer64", L"player is 64");
  isPlayer4 = false;
  isPlayer64 = true;
  isPlayer9 = false;
}

void ConfigImp::setPlayer9() {
  isPlayer4 = false;
  isPlayer64 = false;
  isPlayer9 = true;
}

// Edition 3 has no flag: the getters fall back to it when all three flags are false.
void ConfigImp::setPlayer3() {
  isPlayer4 = false;
  isPlayer64 = false;
  isPlayer9 = false;
}

// Flags are tested in the order 4, 64, 9; as the setters leave at most one set, the order decides
// only when the public fields were written directly.
std::wstring ConfigImp::getInstallFolderName() const {
  const std::wstring base = language == L"cn" ? L"Corvane\\" : L"Veltro\\";
  if (isPlayer4) return base + L"Veltro4.0\\";
  if (isPlayer64) return base + L"Veltro64\\";
  if (isPlayer9) return base + L"Veltro9\\";
  return base + L"Veltro3.0\\";
}

std::wstring ConfigImp::getSubFolderName() const {
  if (isPlayer4) return language == L"cn" ? L"Veltro4.0\\" : L"4.0\\";
  if (isPlayer64) return L"Veltro64\\";
  if (isPlayer9) return L"Veltro9\\";
  return L"Veltro3.0\\";
}

std::wstring ConfigImp::getPlayerFilesUrl() const {
  return vendorUrl(std::wstring(L"https://") + VELTRO_RESOURCE_HOST + L"/player_files/en/corvane");
}

std::wstring ConfigImp::getPlayerFilesSpareUrl() const {
  return vendorUrl(std::wstring(L"https://") + VELTRO_WEB_HOST + L"/player_files/en/corvane");
}

std::wstring ConfigImp::getPackageFileName() const {
  if (isPlayer4) return L"Veltro4.0.exe";
  if (isPlayer64) return L"Veltro64.exe";
  if (isPlayer9) return L"Veltro9.0.exe";
  return L"Veltro3.0.exe";
}

std::wstring ConfigImp::getPackageUrl() const {
  return vendorUrl(std::wstring(L"https://") + VELTRO_RESOURCE_HOST + L"/download/package/" +
                   getPackageFileName());
}

std::wstring ConfigImp::getPackageSpareUrl() const {
  return vendorUrl(std::wstring(L"https://") + VELTRO_WEB_HOST + L"/download/package/" + getPackageFileName());
}

std::wstring ConfigImp::getHomePage() const {
  std::wstring host;
  // cn and tw share one host, the listed codes get a host built from the pattern, and any other
  // code, "en" included, gets the international host.
  if (isOneOf(language, {L"cn", L"tw"}))
    host = VELTRO_SITE_TW_HOST;
  else if (isOneOf(language, {L"kr", L"vn", L"th", L"ru", L"pt", L"id", L"es", L"fr", L"jp", L"ar", L"fa", L"de"}))
    host = withLang(VELTRO_SITE_HOST_PATTERN, language);
  else
    host = VELTRO_SITE_INTL_HOST;
  return vendorUrl(L"https://" + host + L"/");
}

std::wstring ConfigImp::getHomePage2() const {
  VLOG("ConfigImp::getHomePage2", L"jump url: %s", jumpUrl.c_str());
  // Empty means no community page. The default "00" picks the language's page below, unlisted
  // codes getting the first; any other value is returned as served, without the endpoint override.
  if (jumpUrl.empty()) return L"";
  if (jumpUrl != L"00") return jumpUrl;  // delivered by the server: used as served
  const wchar_t* page = VELTRO_DISCORD_1;
  if (language == L"tw") page = VELTRO_FACEBOOK_TW;
  else if (language == L"kr") page = VELTRO_NAVER_CAFE;
  else if (language == L"vn") page = VELTRO_FACEBOOK_VN;
  else if (language == L"th") page = VELTRO_FACEBOOK_TH;
  else if (language == L"ru") page = VELTRO_VK_PAGE;
  else if (language == L"pt") page = VELTRO_FACEBOOK_PT;
  else if (language == L"es") page = VELTRO_DISCORD_2;
  else if (language == L"jp") page = VELTRO_DISCORD_3;
  return vendorUrl(page);
}

void ConfigImp::setJumpUrl(const std::wstring& url) {
  VLOG("ConfigImp::setJumpUrl", L"jump url is:%s", url.c_str());
  jumpUrl = url;
}

std::wstring ConfigImp::getChannelApiUrl() const {
  // The channel URL is bounded like the 256-character buffer it has always been built in.
  std::wstring url = L"https://" + withLang(VELTRO_API_HOST_PATTERN, language) + L"/check/machine/channel?m=";
  // The 255-character bound applies before redirection, so a redirected URL may be longer or
  // shorter. The URL ends with an empty "m=" parameter.
  if (url.size() > 255) url.resize(255);
  return vendorUrl(url);
}

std::wstring ConfigImp::getRegistryKey() const {
  const bool cn = language == L"cn";
  if (isPlayer4) return cn ? L"Software\\corvane\\Veltro" : L"Software\\Morvek\\Veltro";
  if (isPlayer64) return cn ? L"Software\\corvane\\Veltro64" : L"Software\\Morvek\\Veltro64";
  if (isPlayer9) return cn ? L"Software\\corvane\\Veltro9" : L"Software\\Morvek\\Veltro9";
  return cn ? L"Software\\Harlenco2\\zozorede" : L"Software\\Harlenco\\Veltro";
}

std::wstring ConfigImp::getLanguageFile() const {
  // An unlisted code such as "it" gets "language\downloader_en.xml"; "tr" has its own bundle but
  // no analytics row.
  const bool own = isOneOf(language, {L"cn", L"tw", L"kr", L"vn", L"th", L"ru", L"pt", L"fr", L"jp", L"es",
                                      L"id", L"ar", L"fa", L"tr", L"de"});
  return L"language\\downloader_" + (own ? language : std::wstring(L"en")) + L".xml";
}

std::wstring ConfigImp::getOpenIdConfigUrl(const std::wstring& id) const {
  const wchar_t* host = language == L"cn" ? VELTRO_DOMESTIC_HOST : VELTRO_RESOURCE_HOST;
  return vendorUrl(std::wstring(L"https://") + host + L"/player_files/openidconfig/" + id + L".data");
}

namespace {
struct AnalyticsRow {
  const wchar_t* language;
  const wchar_t* id;
  const wchar_t* secret;
};
const AnalyticsRow kAnalytics[] = {
    {L"cn", VELTRO_GA4_ID_CNTW, VELTRO_GA4_SECRET_CNTW}, {L"tw", VELTRO_GA4_ID_CNTW, VELTRO_GA4_SECRET_CNTW},
    {L"kr", VELTRO_GA4_ID_KR, VELTRO_GA4_SECRET_KR},     {L"vn", VELTRO_GA4_ID_VN, VELTRO_GA4_SECRET_VN},
    {L"th", VELTRO_GA4_ID_TH, VELTRO_GA4_SECRET_TH},     {L"ru", VELTRO_GA4_ID_RU, VELTRO_GA4_SECRET_RU},
    {L"pt", VELTRO_GA4_ID_PT, VELTRO_GA4_SECRET_PT},     {L"jp", VELTRO_GA4_ID_JP, VELTRO_GA4_SECRET_JP},
    {L"id", VELTRO_GA4_ID_ID, VELTRO_GA4_SECRET_ID},     {L"fr", VELTRO_GA4_ID_FR, VELTRO_GA4_SECRET_FR},
    {L"es", VELTRO_GA4_ID_ES, VELTRO_GA4_SECRET_ES},     {L"de", VELTRO_GA4_ID_DE, VELTRO_GA4_SECRET_DE},
    {L"ar", VELTRO_GA4_ID_AR, VELTRO_GA4_SECRET_AR},     {L"fa", VELTRO_GA4_ID_FA, VELTRO_GA4_SECRET_FA},
};
// Linear scan; cn and tw share identifiers, and any unlisted code, "en" and "tr" included, gets
// the fallback row.
const AnalyticsRow& analyticsRow(const std::wstring& language) {
  static const AnalyticsRow fallback = {L"", VELTRO_GA4_ID_DEFAULT, VELTRO_GA4_SECRET_DEFAULT};
  for (const AnalyticsRow& row : kAnalytics)
    if (language == row.language) return row;
  return fallback;
}
}  // namespace

std::wstring ConfigImp::getMeasurementId() const { return analyticsRow(language).id; }
std::wstring ConfigImp::getApiSecret() const { return analyticsRow(language).secret; }

std::wstring ConfigImp::getInstallerPath(const std::wstring& folder) const {
  return folder + (language == L"cn" ? L"\\vtinst.exe" : L"\\Veltro.exe");
}

std::wstring ConfigImp::getCustomerInfoUrl() const {
  return vendorUrl(std::wstring(L"https://") + VELTRO_RESOURCE_HOST + L"/player_files/en/corvaneex");
}

std::wstring ConfigImp::getLicenceUrl() const {
  std::wstring home = getHomePage();  // already redirected when an override is active
  if (!home.empty() && home.back() == L'/') home.pop_back();
  return home + L"/other/protocol.html";
}

std::wstring ConfigImp::getCollectionUrl() const {
  return vendorUrl(std::wstring(L"https://") + VELTRO_COLLECTION_HOST + L"/collection/biz/upload");
}

std::wstring ConfigImp::getGa4CollectUrl() const {
  return vendorUrl(std::wstring(L"https://") + VELTRO_GA4_HOST + L"/mp/collect");
}

std::wstring ConfigImp::getUploadSignPrefix() const { return VELTRO_UPLOAD_SIGN_PREFIX; }
