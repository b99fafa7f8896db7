/*
 * Turns a message that reached the IPC window into outcome events and a window action for the
 * caller. The show-window message maps straight to ShowMainFrame. An install error raises
 * "install_fail" with "errorcode_<n>" and asks for the error box. An install success raises the
 * success events, then the time since installStartTick, and wakes the reporter. Any other message
 * does nothing.
 */
#include "model/install_player_ipc.h"

#include <string>

#include "common/log.h"
#include "common/text.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "utility/window_ipc.h"

IpcAction handleWindowIpcMessage(UINT msg, WPARAM wParam, LPARAM) {
  VLOG("DownloadImpl::onHandleWindowIPC", L"onHandleWindowIPC, msg = %d", static_cast<int>(msg));
  DownloaderModel* model = DownloaderModel::instance();
  EventSink& sink = eventSink();
  switch (msg) {
    case utility::kIpcShowMainWindow:
      return IpcAction::ShowMainFrame;
    case utility::kIpcInstallError: {
      const int code = static_cast<int>(static_cast<uint32_t>(wParam));
      VLOG("DownloadImpl::onHandleWindowIPC", L"player install error! %d", code);
      sink.addEvent(L"install_fail",
                    {EventField::textField("failure_reason", L"errorcode_" + common::decimal(code))});
      sink.trackEvent(L"install_fail", model->getOpenId());
      return IpcAction::ShowInstallErrorBox;
    }
    case utility::kIpcInstallSuccess: {
      VLOG("DownloadImpl::onHandleWindowIPC", L"player install sucess");
      sink.addEvent(L"install_success", {});
      sink.trackEvent(L"install_Sucess", model->getOpenId());
      // Unsigned 32-bit subtraction stays right across a GetTickCount wrap: a start of 0xFFFFFF00
      // and a current tick of 0x100 give 0x200, which is 512 ms.
      const uint32_t duration = GetTickCount() - model->installStartTick;
      sink.addEvent(L"downloader_full_duration", {EventField::numberField("duration", duration)});
      sink.wake();
      return IpcAction::None;
    }
    default:
      return IpcAction::None;
  }
}
