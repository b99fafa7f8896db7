// Role, state, name and default-action rules for windowless controls.
#include "ui/framework/accessible_rules.h"

#include <oleacc.h>

namespace fw {
namespace {

// Cuts leading and trailing spaces, tabs and line breaks, then turns each inner tab or break into
// one space, e.g. " \tOK\r\nNow " gives "OK  Now"; all-whitespace input gives empty.
std::wstring trimmed(const std::wstring& s) {
  const wchar_t* space = L" \t\r\n";
  size_t first = s.find_first_not_of(space);
  if (first == std::wstring::npos) return std::wstring();
  std::wstring t = s.substr(first, s.find_last_not_of(space) - first + 1);
  for (wchar_t& c : t) {
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  }
  return t;
}

}  // namespace

DWORD accessibleRole(const AccessibleTraits& t) {
  const std::wstring& c = t.className;
  // A text button with the hand cursor is a link; an image button stays a push button even with
  // that cursor.
  if (c == L"Button") return t.handCursor && !t.hasImage ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_PUSHBUTTON;
  if (c == L"Option") return t.radio ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_CHECKBUTTON;
  if (c == L"Label") return ROLE_SYSTEM_STATICTEXT;
  if (c == L"Edit" || c == L"RichEdit") return ROLE_SYSTEM_TEXT;
  if (c == L"Progress") return ROLE_SYSTEM_PROGRESSBAR;
  if (c == L"Combo") return ROLE_SYSTEM_COMBOBOX;
  // Any other class gets 0, meaning decoration or layout with no role.
  return 0;
}

DWORD accessibleState(const AccessibleTraits& t) {
  DWORD role = accessibleRole(t);
  DWORD s = 0;
  if (!t.shown) s |= STATE_SYSTEM_INVISIBLE;
  if (!t.enabled) s |= STATE_SYSTEM_UNAVAILABLE;
  // Focusable only while enabled.
  if (t.focusable && t.enabled) s |= STATE_SYSTEM_FOCUSABLE;
  if (t.focused) s |= STATE_SYSTEM_FOCUSED;
  // Checked is set only for check and radio roles; selected on any other control is ignored.
  if (t.selected && (role == ROLE_SYSTEM_CHECKBUTTON || role == ROLE_SYSTEM_RADIOBUTTON)) s |= STATE_SYSTEM_CHECKED;
  if (t.hot) s |= STATE_SYSTEM_HOTTRACKED;
  if (t.pushed) s |= STATE_SYSTEM_PRESSED;
  if (role == ROLE_SYSTEM_LINK) s |= STATE_SYSTEM_LINKED;
  // Labels and progress bars are read-only whatever readOnly says.
  if (t.readOnly || role == ROLE_SYSTEM_STATICTEXT || role == ROLE_SYSTEM_PROGRESSBAR) s |= STATE_SYSTEM_READONLY;
  return s;
}

std::wstring accessibleDefaultAction(const AccessibleTraits& t) {
  switch (accessibleRole(t)) {
    case ROLE_SYSTEM_PUSHBUTTON: return L"Press";
    case ROLE_SYSTEM_LINK: return L"Jump";
    case ROLE_SYSTEM_CHECKBUTTON: return t.selected ? L"Uncheck" : L"Check";
    // A radio button offers only Check, selected or not.
    case ROLE_SYSTEM_RADIOBUTTON: return L"Check";
    case ROLE_SYSTEM_COMBOBOX: return L"Open";
    default: return std::wstring();
  }
}

std::wstring accessibleName(const std::wstring& displayed, const std::wstring& tooltip,
                            const std::wstring& labelText) {
  // The first source that is non-empty after trimming wins, so whitespace-only text falls through
  // to the next.
  std::wstring name = trimmed(displayed);
  if (name.empty()) name = trimmed(tooltip);
  if (name.empty()) name = trimmed(labelText);
  return name;
}

DWORD accessibleEventFor(const std::wstring& type) {
  if (type == L"setfocus") return EVENT_OBJECT_FOCUS;
  if (type == L"selectchanged") return EVENT_OBJECT_STATECHANGE;
  if (type == L"itemselect" || type == L"valuechanged") return EVENT_OBJECT_VALUECHANGE;
  return 0;
}

}  // namespace fw
