#include "model/downloader_model.h"

void DownloaderModel::init(const wchar_t*) {}
void DownloaderModel::_calcInstallPath() {}
bool DownloaderModel::switchToPlayer4() { return false; }
