// Placeholder bodies of model operations whose implementations live in their own files. Whoever
// implements one of these deletes its block here.
#include "model/downloader_model.h"

// player-files worker: _threadGetPlayerUrl
void DownloaderModel::_threadGetPlayerUrl() {}

// player-files parse task: _parsePlayerFiles
void DownloaderModel::_parsePlayerFiles(const std::string&) {}

// package download start: startDownloadPlayer
void DownloaderModel::startDownloadPlayer(bool) {}

// package download worker: _threadDownloadPlayer
void DownloaderModel::_threadDownloadPlayer(bool) {}

// WinINet package attempts: _downloadByIE
bool DownloaderModel::_downloadByIE(const std::wstring&, bool) { return false; }

// WinINet progress of the package download: onHttpDownloadProgress
bool DownloaderModel::onHttpDownloadProgress(const char*, unsigned, int64_t, int64_t) { return true; }

