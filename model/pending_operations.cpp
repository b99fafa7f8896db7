// Placeholder bodies of model operations whose implementations live in their own files. Whoever
// implements one of these deletes its block here.
#include "model/downloader_model.h"

// single instance: popupExistPwnd
bool DownloaderModel::popupExistPwnd() { return false; }

// string bundle: loadLanguage
bool DownloaderModel::loadLanguage(const std::wstring&) { return false; }

// player-files worker: _threadGetPlayerUrl
void DownloaderModel::_threadGetPlayerUrl() {}

// player-files parse task: _parsePlayerFiles
void DownloaderModel::_parsePlayerFiles(const std::string&) {}

// customer-information request: _threadCustomerInfo
void DownloaderModel::_threadCustomerInfo() {}

// machine-channel request: _threadReqOpenid
void DownloaderModel::_threadReqOpenid() {}

// package document, customer settings: parseCustomerSettings
void DownloaderModel::parseCustomerSettings(const std::string&) {}

// package document, game list: parseAppList
void DownloaderModel::parseAppList(const std::string&, GameList&) {}

// open-id package document: _getPackageByOpenID
void DownloaderModel::_getPackageByOpenID(GameList&) {}

// channel settings after install: applyChannelSettings
void DownloaderModel::applyChannelSettings() {}

// package download start: startDownloadPlayer
void DownloaderModel::startDownloadPlayer(bool) {}

// package download worker: _threadDownloadPlayer
void DownloaderModel::_threadDownloadPlayer(bool) {}

// WinINet package attempts: _downloadByIE
bool DownloaderModel::_downloadByIE(const std::wstring&, bool) { return false; }

// WinINet progress of the package download: onHttpDownloadProgress
bool DownloaderModel::onHttpDownloadProgress(const char*, unsigned, int64_t, int64_t) { return true; }

// install task: _threadInsPlayer
void DownloaderModel::_threadInsPlayer() {}

// emulator processes before install: stopEmulatorProcesses
void DownloaderModel::stopEmulatorProcesses() {}

// unelevated emulator start: runPlayer
void DownloaderModel::runPlayer(const std::wstring&) {}

// emulator start with the package argument: launchPlayer
void DownloaderModel::launchPlayer() {}
