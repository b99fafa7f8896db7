// What a screen reader is told about a windowless control: its role, states, name and default action,
// decided from plain traits of the control so the rules are tested without windows. Pure; any thread.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

// The facts about one control that the rules read.
struct AccessibleTraits {
  std::wstring className;    // layout tag: "Button", "Option", "Label", "Edit", ...
  bool hasImage = false;     // drawn from images (an image button), not as text
  bool handCursor = false;   // a text button with the hand cursor is a link
  bool radio = false;        // an option in a group
  bool selected = false;     // option state
  bool enabled = true;
  bool shown = true;         // visible itself, inside visible parents and with a size
  bool focusable = false;
  bool focused = false;
  bool hot = false;
  bool pushed = false;
  bool readOnly = false;
};

// The MSAA role (ROLE_SYSTEM_*), or 0 for controls that are only decoration or layout.
DWORD accessibleRole(const AccessibleTraits& t);
// STATE_SYSTEM_* bits.
DWORD accessibleState(const AccessibleTraits& t);
// The verb of the default action ("Press", "Jump", "Check", "Uncheck", "Open"); empty: none.
std::wstring accessibleDefaultAction(const AccessibleTraits& t);
// The name: the displayed text; else the tooltip (image buttons); else the text of the label that
// describes the control (check boxes and edits without text of their own). Whitespace is trimmed.
std::wstring accessibleName(const std::wstring& displayed, const std::wstring& tooltip,
                            const std::wstring& labelText);
// The WinEvent a framework notification stands for (EVENT_OBJECT_*), or 0.
DWORD accessibleEventFor(const std::wstring& notifyType);

}  // namespace fw
