// The process-wide table of edition- and language-dependent names, URLs, registry keys and analytics
// identifiers. No I/O except the one-time read of the registry endpoint override at creation.
// Fields are plain values: written on the UI thread (identity, 32-bit switch, player-files parse) and
// the download flags by the package download worker.
#pragma once
#include <atomic>
#include <string>

class ConfigImp {
 public:
  static ConfigImp* instance();

  std::wstring getLanguage() const { return language; }
  void setLanguage(const std::wstring& code) { language = code; }
  void setPlayer4();
  void setPlayer64();
  // Editions 9 and 3 are selected without a log line.
  void setPlayer9();
  void setPlayer3();

  std::wstring getInstallFolderName() const;  // default folder under a drive root
  std::wstring getSubFolderName() const;      // folder under a picked "corvane\" folder
  std::wstring getProductWord() const { return L"Veltro"; }
  std::wstring getPlayerFilesUrl() const;
  std::wstring getPlayerFilesSpareUrl() const;
  std::wstring getPackageFileName() const;  // installer package file of the edition
  std::wstring getPackageUrl() const;
  std::wstring getPackageSpareUrl() const;
  std::wstring getHomePage() const;   // product site of the language
  std::wstring getHomePage2() const;  // community page: the delivered jump URL or the language's page
  void setJumpUrl(const std::wstring& url);
  std::wstring getChannelApiUrl() const;
  std::wstring getRegistryKey() const;   // the edition's key under HKEY_CURRENT_USER
  std::wstring getLanguageFile() const;  // string bundle in the skin archive
  std::wstring getOpenIdConfigUrl(const std::wstring& id) const;
  std::wstring getMeasurementId() const;  // GA4 identifiers of the language
  std::wstring getApiSecret() const;
  std::wstring getInstallerPath(const std::wstring& folder) const;
  std::wstring getAdId() const { return adId; }

  // Other vendor endpoints of this build.
  std::wstring getCustomerInfoUrl() const;  // customer-information document on the resource host
  std::wstring getLicenceUrl() const;       // licence page on the product site of the language
  std::wstring getCollectionUrl() const;    // event upload
  std::wstring getGa4CollectUrl() const;    // GA4 Measurement Protocol, without the query
  std::wstring getUploadSignPrefix() const;

  // Test hook: the base applied to every vendor URL; anything but a loopback base clears it.
  void setEndpointBase(const std::wstring& base);
  std::wstring getEndpointBase() const { return endpointBase_; }

  std::wstring language = L"en";
  std::wstring adId = L"Downloader";
  bool isPlayer4 = false;
  bool isPlayer64 = false;
  bool isPlayer9 = true;
  std::wstring jumpUrl = L"00";

 private:
  ConfigImp();
  std::wstring vendorUrl(const std::wstring& url) const;

  std::wstring endpointBase_;
};
