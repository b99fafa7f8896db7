// ITaskbarList3 and FlashWindowEx for one window.
#include "ui/framework/taskbar_button.h"

#include <shobjidl.h>

#include "common/log.h"

namespace fw {
namespace {

// kNone, and any value not listed, maps to TBPF_NOPROGRESS, which removes the bar from the button.
TBPFLAG flagOf(TaskbarProgress state) {
  switch (state) {
    case TaskbarProgress::kIndeterminate: return TBPF_INDETERMINATE;
    case TaskbarProgress::kNormal: return TBPF_NORMAL;
    case TaskbarProgress::kPaused: return TBPF_PAUSED;
    case TaskbarProgress::kError: return TBPF_ERROR;
    case TaskbarProgress::kNone: break;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

WindowsTaskbarButton::WindowsTaskbarButton(HWND hwnd, const CLSID* shellClass)
    : hwnd_(hwnd), shellClass_(shellClass ? *shellClass : CLSID_TaskbarList) {}

WindowsTaskbarButton::~WindowsTaskbarButton() {
  if (list_) list_->Release();
}

// Logs one line and releases the shell object. failed_ then stops buttonCreated from creating
// another, so progress stays off for the rest of the run.
void WindowsTaskbarButton::giveUp(const wchar_t* call, HRESULT hr) {
  VLOG("fw::WindowsTaskbarButton", L"%s failed: 0x%08X; no progress on the taskbar button", call,
       static_cast<unsigned>(hr));
  if (list_) list_->Release();
  list_ = nullptr;
  failed_ = true;
}

void WindowsTaskbarButton::buttonCreated() {
  if (list_ || failed_) return;  // the shell sends the message again after it restarted: keep the object
  ITaskbarList3* list = nullptr;
  HRESULT hr = CoCreateInstance(shellClass_, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&list));
  // A success code with a null pointer counts as a failure and is logged with E_NOINTERFACE.
  if (FAILED(hr) || !list) {
    giveUp(L"CoCreateInstance(TaskbarList, ITaskbarList3)", FAILED(hr) ? hr : E_NOINTERFACE);
    return;
  }
  // list_ is set before HrInit so that giveUp releases the object when HrInit fails.
  list_ = list;
  hr = list_->HrInit();
  if (FAILED(hr)) giveUp(L"ITaskbarList3::HrInit", hr);
}

void WindowsTaskbarButton::setProgressState(TaskbarProgress state) {
  if (!list_) return;
  HRESULT hr = list_->SetProgressState(hwnd_, flagOf(state));
  if (FAILED(hr)) giveUp(L"ITaskbarList3::SetProgressState", hr);
}

void WindowsTaskbarButton::setProgressValue(int done, int total) {
  // A total of zero or less sends nothing, and a negative done is sent as 0, so (-3, 10) shows an
  // empty bar.
  if (!list_ || total <= 0) return;
  HRESULT hr = list_->SetProgressValue(hwnd_, static_cast<ULONGLONG>(done < 0 ? 0 : done),
                                       static_cast<ULONGLONG>(total));
  if (FAILED(hr)) giveUp(L"ITaskbarList3::SetProgressValue", hr);
}

bool WindowsTaskbarButton::isInFront() const {
  HWND front = GetForegroundWindow();
  // GA_ROOTOWNER follows the parent and owner chains, so a box owned by this window counts as
  // being in front.
  return front && (front == hwnd_ || GetAncestor(front, GA_ROOTOWNER) == hwnd_);
}

void WindowsTaskbarButton::flash() {
  // FLASHW_TIMERNOFG keeps flashing until the window comes to the foreground. A count of 0 and a
  // timeout of 0 leave the rate to the system.
  FLASHWINFO info = {sizeof(info), hwnd_, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
  FlashWindowEx(&info);
}

UINT taskbarButtonCreatedMessage() {
  // Registered once per process. The same string gives the same message id as the one the shell
  // posts.
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

void allowTaskbarButtonCreated(HWND hwnd) {
  using FilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
  // Looked up at run time because the function exists only from Windows 7 on. When it is missing,
  // nothing is done.
  auto filter = reinterpret_cast<FilterEx>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
  if (filter && !filter(hwnd, taskbarButtonCreatedMessage(), MSGFLT_ALLOW, nullptr))
    VLOG("fw::allowTaskbarButtonCreated", L"ChangeWindowMessageFilterEx failed: %u", GetLastError());
}

}  // namespace fw
