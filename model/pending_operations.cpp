// Placeholder bodies of model operations whose implementations live in their own files. Whoever
// implements one of these deletes its block here.
#include "model/downloader_model.h"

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

// package download start: startDownloadPlayer
void DownloaderModel::startDownloadPlayer(bool) {}

// package download worker: _threadDownloadPlayer
void DownloaderModel::_threadDownloadPlayer(bool) {}

// WinINet package attempts: _downloadByIE
bool DownloaderModel::_downloadByIE(const std::wstring&, bool) { return false; }

// WinINet progress of the package download: onHttpDownloadProgress
bool DownloaderModel::onHttpDownloadProgress(const char*, unsigned, int64_t, int64_t) { return true; }

