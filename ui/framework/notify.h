// Notifications from controls to their window: a type ("click", "selectchanged", "itemselect",
// "killfocus", "setfocus", "valuechanged", "windowinit") and the sender. UI thread only.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

class Control;

struct Notify {
  std::wstring type;
  Control* sender = nullptr;  // stays valid during the handler (deletion is deferred)
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class NotifyListener {
 public:
  virtual ~NotifyListener() = default;
  virtual void notify(Notify& n) = 0;
};

}  // namespace fw
