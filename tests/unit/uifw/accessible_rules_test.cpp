// What screen readers are told about windowless controls: roles, states, names, default actions and
// the WinEvents of notifications, as tables.
#include <gtest/gtest.h>

#include <oleacc.h>

#include "ui/framework/accessible_rules.h"

namespace {

// Only className is set; every other trait keeps its default, so each case sets just the flags it
// tests.
fw::AccessibleTraits traits(const wchar_t* className) {
  fw::AccessibleTraits t;
  t.className = className;
  return t;
}

TEST(AccessibleRules, RoleAndDefaultActionByKindOfControl) {
  struct Case {
    const wchar_t* className;
    bool hasImage, handCursor, radio, selected;
    DWORD role;
    const wchar_t* action;
  } cases[] = {
      {L"Button", true, false, false, false, ROLE_SYSTEM_PUSHBUTTON, L"Press"},     // image button
      {L"Button", false, false, false, false, ROLE_SYSTEM_PUSHBUTTON, L"Press"},    // plain text button
      {L"Button", true, true, false, false, ROLE_SYSTEM_PUSHBUTTON, L"Press"},      // image with hand cursor
      {L"Button", false, true, false, false, ROLE_SYSTEM_LINK, L"Jump"},            // text with hand cursor
      {L"Option", true, false, false, false, ROLE_SYSTEM_CHECKBUTTON, L"Check"},
      {L"Option", true, false, false, true, ROLE_SYSTEM_CHECKBUTTON, L"Uncheck"},
      {L"Option", false, true, true, true, ROLE_SYSTEM_RADIOBUTTON, L"Check"},
      {L"Label", false, false, false, false, ROLE_SYSTEM_STATICTEXT, L""},
      {L"Edit", true, false, false, false, ROLE_SYSTEM_TEXT, L""},
      {L"RichEdit", false, false, false, false, ROLE_SYSTEM_TEXT, L""},
      {L"Progress", true, false, false, false, ROLE_SYSTEM_PROGRESSBAR, L""},
      {L"Combo", false, false, false, false, ROLE_SYSTEM_COMBOBOX, L"Open"},
      // Decoration and layout are not shown to a screen reader.
      {L"Control", true, false, false, false, 0, L""},
      {L"VerticalLayout", false, false, false, false, 0, L""},
      {L"TabLayout", false, false, false, false, 0, L""},
  };
  // Each row sets the four flags that decide role and action; a role of 0 means the control is not
  // exposed at all.
  for (const Case& c : cases) {
    fw::AccessibleTraits t = traits(c.className);
    t.hasImage = c.hasImage;
    t.handCursor = c.handCursor;
    t.radio = c.radio;
    t.selected = c.selected;
    EXPECT_EQ(c.role, fw::accessibleRole(t)) << c.className << " image " << c.hasImage << " hand " << c.handCursor;
    EXPECT_EQ(c.action, fw::accessibleDefaultAction(t)) << c.className;
  }
}

TEST(AccessibleRules, StatesFromTraits) {
  // Each case checks only the bits it names in mustHave and mustNotHave, so other state bits are
  // free to vary.
  const DWORD kChecked = STATE_SYSTEM_CHECKED, kFocused = STATE_SYSTEM_FOCUSED, kFocusable = STATE_SYSTEM_FOCUSABLE,
              kUnavailable = STATE_SYSTEM_UNAVAILABLE, kInvisible = STATE_SYSTEM_INVISIBLE;
  struct Case {
    const wchar_t* what;
    const wchar_t* className;
    bool selected, enabled, shown, focusable, focused;
    DWORD mustHave, mustNotHave;
  } cases[] = {
      {L"checked option", L"Option", true, true, true, true, false, kChecked | kFocusable, kUnavailable | kInvisible},
      {L"cleared option", L"Option", false, true, true, true, false, kFocusable, kChecked},
      {L"focused button", L"Button", false, true, true, true, true, kFocused | kFocusable, kUnavailable},
      {L"disabled button", L"Button", false, false, true, false, false, kUnavailable, kFocusable | kFocused},
      {L"disabled but focusable", L"Button", false, false, true, true, false, kUnavailable, kFocusable},
      {L"hidden label", L"Label", false, true, false, false, false, kInvisible | STATE_SYSTEM_READONLY, kFocusable},
      {L"selected button is no check box", L"Button", true, true, true, true, false, 0, kChecked},
  };
  // The "disabled but focusable" row shows that a disabled control loses the focusable bit even
  // when focusable is set.
  for (const Case& c : cases) {
    fw::AccessibleTraits t = traits(c.className);
    t.selected = c.selected;
    t.enabled = c.enabled;
    t.shown = c.shown;
    t.focusable = c.focusable;
    t.focused = c.focused;
    DWORD s = fw::accessibleState(t);
    EXPECT_EQ(c.mustHave, s & c.mustHave) << c.what;
    EXPECT_EQ(0u, s & c.mustNotHave) << c.what;
  }
  // A Button with the hand cursor is also reported as linked, matching its link role above.
  fw::AccessibleTraits link = traits(L"Button");
  link.handCursor = true;
  EXPECT_TRUE(fw::accessibleState(link) & STATE_SYSTEM_LINKED);
  fw::AccessibleTraits readOnly = traits(L"RichEdit");
  readOnly.readOnly = true;
  EXPECT_TRUE(fw::accessibleState(readOnly) & STATE_SYSTEM_READONLY);
  // Edit with readOnly left at its default gets no read-only bit, unlike the read-only RichEdit
  // before it.
  EXPECT_FALSE(fw::accessibleState(traits(L"Edit")) & STATE_SYSTEM_READONLY);
}

// Order of choice: the displayed text, then the tooltip, then the label beside the control; a
// value made only of spaces, tabs or line breaks counts as empty.
TEST(AccessibleRules, NameIsTextThenTooltipThenLabel) {
  struct Case {
    const wchar_t* displayed;
    const wchar_t* tooltip;
    const wchar_t* label;
    const wchar_t* name;
  } cases[] = {
      {L"Install", L"tip", L"label", L"Install"},
      {L"", L"Close", L"label", L"Close"},           // image button: its tooltip
      {L"", L"", L"Read and agree", L"Read and agree"},  // check box: the label beside it
      {L"  Two\r\nlines ", L"", L"", L"Two  lines"},  // trimmed, line breaks read as spaces
      {L" \t", L"  ", L"Label", L"Label"},
      {L"", L"", L"", L""},
  };
  // Example: "  Two\r\nlines " is trimmed and each of \r and \n becomes a space, giving "Two
  // lines" with two spaces.
  for (const Case& c : cases) EXPECT_EQ(c.name, fw::accessibleName(c.displayed, c.tooltip, c.label)) << c.displayed;
}

// A type with no WinEvent maps to 0, meaning nothing is raised for it.
TEST(AccessibleRules, NotificationsBecomeWinEvents) {
  struct Case {
    const wchar_t* type;
    DWORD event;
  } cases[] = {
      {L"setfocus", EVENT_OBJECT_FOCUS},         {L"selectchanged", EVENT_OBJECT_STATECHANGE},
      {L"itemselect", EVENT_OBJECT_VALUECHANGE}, {L"valuechanged", EVENT_OBJECT_VALUECHANGE},
      {L"click", 0},
      {L"killfocus", 0},                         {L"windowinit", 0},
      {L"textchanged", 0},  // the child edit window reports its own changes
  };
  // "itemselect" and "valuechanged" share EVENT_OBJECT_VALUECHANGE, while "selectchanged" becomes
  // a state change.
  for (const Case& c : cases) EXPECT_EQ(c.event, fw::accessibleEventFor(c.type)) << c.type;
}

}  // namespace
