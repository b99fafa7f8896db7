// The main window as a screen reader sees it, in-process under Wine: the client object from
// AccessibleObjectFromWindow, its children with names in the window's language, roles, states and
// screen locations, focus WinEvents, and the install button's default action.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/downloader_model.h"
#include "resources/text_table.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/oleacc_functions.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"

namespace {

using testing_support::pumpFor;
using testing_support::pumpUntil;

struct Child {
  LONG id = 0;
  std::wstring name;
  LONG role = 0;
  LONG state = 0;
  RECT screen = {0, 0, 0, 0};
};

VARIANT childVar(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring takeString(BSTR b) {
  std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
  SysFreeString(b);
  return s;
}

Child describe(IAccessible* acc, LONG id) {
  Child c;
  c.id = id;
  BSTR name = nullptr;
  acc->get_accName(childVar(id), &name);
  c.name = takeString(name);
  VARIANT v;
  VariantInit(&v);
  if (acc->get_accRole(childVar(id), &v) == S_OK && v.vt == VT_I4) c.role = v.lVal;
  VariantInit(&v);
  if (acc->get_accState(childVar(id), &v) == S_OK && v.vt == VT_I4) c.state = v.lVal;
  long x = 0, y = 0, w = 0, h = 0;
  if (acc->accLocation(&x, &y, &w, &h, childVar(id)) == S_OK) c.screen = RECT{x, y, x + w, y + h};
  return c;
}

// Every child the client object lists, by child id.
std::map<LONG, Child> listedChildren(IAccessible* acc) {
  std::map<LONG, Child> out;
  long count = 0;
  if (acc->get_accChildCount(&count) != S_OK || count <= 0) return out;
  std::vector<VARIANT> items(static_cast<size_t>(count));
  LONG got = 0;
  if (FAILED(fw::oleacc()->accessibleChildren(acc, 0, count, items.data(), &got))) return out;
  for (LONG i = 0; i < got; ++i) {
    if (items[i].vt == VT_I4) {
      Child c = describe(acc, items[i].lVal);
      out[c.id] = c;
    }
    VariantClear(&items[i]);
  }
  return out;
}

RECT screenRectOf(HWND hwnd, fw::Control* c) {
  RECT r = c->rect();
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Focus, name and value WinEvents of this process, as (event, hwnd, object, child).
struct WinEvent {
  DWORD event;
  HWND hwnd;
  LONG object, child;
};
std::vector<WinEvent> g_events;
void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (event == EVENT_OBJECT_FOCUS || event == EVENT_OBJECT_NAMECHANGE || event == EVENT_OBJECT_VALUECHANGE)
    g_events.push_back(WinEvent{event, hwnd, object, child});
}
bool sawEvent(DWORD event, HWND hwnd, LONG child) {
  for (const WinEvent& e : g_events) {
    if (e.event == event && e.hwnd == hwnd && e.object == OBJID_CLIENT && e.child == child) return true;
  }
  return false;
}

class MainFrameAccessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_TRUE(ui_test::setUp(rec)) << "skin archive missing: build the veltro_skin_archive target";
    ASSERT_TRUE(fw::oleacc() != nullptr) << "oleacc.dll not loaded from System32";
    model = DownloaderModel::instance();
    model->installPath = L"C:\\Veltro\\Veltro9\\";
    model->recommendedPath = model->installPath;
  }
  void TearDown() override {
    closeFrame();
    DownloaderModel::destroyInstance();
    resources::setUiLanguage(L"en_US");
    resources::clearTextTable();
    resources::loadTextTable(L"multi_language.tsv");
    ui_test::tearDown();
    if (comReady) CoUninitialize();
  }
  void openFrame(const wchar_t* locale) {
    resources::setUiLanguage(locale);
    resources::clearTextTable();
    resources::loadTextTable(L"multi_language.tsv");
    frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    ASSERT_TRUE(frame != nullptr);
    hwnd = frame->hwnd();
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    pumpFor(30);
  }
  void closeFrame() {
    if (CMainFrame::current()) DestroyWindow(CMainFrame::current()->hwnd());
    for (auto* box : msg::openMessageBoxes()) DestroyWindow(box->hwnd());
    pumpFor(20);
    frame = nullptr;
  }
  IAccessible* clientObject() {
    IAccessible* acc = nullptr;
    HRESULT hr = fw::oleacc()->accessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                          reinterpret_cast<void**>(&acc));
    EXPECT_EQ(S_OK, hr);
    return acc;
  }
  std::wstring T(const wchar_t* id) { return resources::textOrId(id); }
  int page() { return frame->find<fw::TabLayout>(L"maintab")->currentSelection(); }

  bool comReady = false;
  ui_test::Recorder rec;
  DownloaderModel* model = nullptr;
  CMainFrame* frame = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(MainFrameAccessibility, FirstPageControlsWithNamesRolesStatesAndPlacesInTheWindowLanguage) {
  for (const wchar_t* locale : {L"en_US", L"de_DE"}) {
    SCOPED_TRACE(testing::Message() << "locale " << std::string(locale, locale + 5));
    openFrame(locale);
    IAccessible* acc = clientObject();
    ASSERT_TRUE(acc != nullptr);
    VARIANT self = childVar(CHILDID_SELF);
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(S_OK, acc->get_accRole(self, &role));
    EXPECT_EQ(ROLE_SYSTEM_CLIENT, role.lVal);

    std::map<LONG, Child> children = listedChildren(acc);
    std::wstring all;
    for (const auto& c : children) all += L"[" + c.second.name + L"] ";
    struct Expected {
      const wchar_t* control;
      std::wstring name;
      LONG role;
    } expected[] = {
        {L"installnowbtn", T(L"Button_install_fast"), ROLE_SYSTEM_PUSHBUTTON},
        {L"acceptprotocolopt", T(L"protocol_accept"), ROLE_SYSTEM_CHECKBUTTON},  // named by its label
        {L"protocollinkbtn", T(L"protocol_accept_btn"), ROLE_SYSTEM_LINK},       // without the underline markup
        {L"userdefinitionBtn", T(L"Button_install_define"), ROLE_SYSTEM_LINK},
        {L"closebtn", T(L"download_close"), ROLE_SYSTEM_PUSHBUTTON},             // image button: its tooltip
        {L"LicenseAgreementText", T(L"protocol_accept"), ROLE_SYSTEM_STATICTEXT},
    };
    for (const Expected& e : expected) {
      fw::Control* control = frame->findControl(e.control);
      auto it = children.find(control->accessibleId());
      ASSERT_TRUE(it != children.end()) << "not listed: " << testing::PrintToString(e.name) << " in "
                                        << testing::PrintToString(all);
      EXPECT_EQ(e.name, it->second.name);
      EXPECT_EQ(e.role, it->second.role) << testing::PrintToString(e.name);
      RECT want = screenRectOf(hwnd, control);
      EXPECT_TRUE(EqualRect(&want, &it->second.screen)) << testing::PrintToString(e.name);
      EXPECT_FALSE(it->second.state & STATE_SYSTEM_INVISIBLE) << testing::PrintToString(e.name);
    }
    // The German table really gives other names than the English one.
    if (std::wstring(locale) == L"de_DE") {
      EXPECT_EQ(L"Installieren", T(L"Button_install_fast"));
    }
    // Hidden controls (the custom path row, the other pages) are not listed.
    for (const wchar_t* hidden : {L"browsebtn", L"backBtn", L"pathedit", L"installprogressbar", L"tastenowbtn"}) {
      EXPECT_EQ(0u, children.count(frame->findControl(hidden)->accessibleId())) << testing::PrintToString(hidden);
    }
    acc->Release();
    closeFrame();
  }
}

TEST_F(MainFrameAccessibility, StatesFollowTheControlsAndFocusRaisesWinEvents) {
  openFrame(L"en_US");
  IAccessible* acc = clientObject();
  ASSERT_TRUE(acc != nullptr);
  fw::Control* install = frame->findControl(L"installnowbtn");
  auto* accept = frame->find<fw::Option>(L"acceptprotocolopt");
  auto state = [&](fw::Control* c) { return describe(acc, c->accessibleId()).state; };
  EXPECT_TRUE(state(accept) & STATE_SYSTEM_CHECKED);
  EXPECT_FALSE(state(install) & STATE_SYSTEM_UNAVAILABLE);

  // Clearing the licence option: unchecked, and the install button unavailable.
  accept->setSelected(false);
  EXPECT_FALSE(state(accept) & STATE_SYSTEM_CHECKED);
  EXPECT_TRUE(state(install) & STATE_SYSTEM_UNAVAILABLE);
  accept->setSelected(true);

  // Keyboard focus: EVENT_OBJECT_FOCUS names the focused control; its state and get_accFocus agree.
  g_events.clear();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, onWinEvent,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook != nullptr);
  frame->paintManager().setFocus(install);
  EXPECT_TRUE(pumpUntil([&] { return sawEvent(EVENT_OBJECT_FOCUS, hwnd, install->accessibleId()); }, 1000));
  EXPECT_TRUE(state(install) & STATE_SYSTEM_FOCUSED);
  VARIANT focus;
  VariantInit(&focus);
  if (GetFocus() == hwnd) {  // the window has the keyboard focus only when Wine made it active
    ASSERT_EQ(S_OK, acc->get_accFocus(&focus));
    EXPECT_EQ(install->accessibleId(), focus.lVal);
  } else {
    std::printf("[ info ] main window not focused under this display; get_accFocus not checked\n");
  }
  // The event's child resolves through AccessibleObjectFromEvent, as a screen reader does it.
  IAccessible* fromEvent = nullptr;
  VARIANT child;
  VariantInit(&child);
  ASSERT_EQ(S_OK, fw::oleacc()->accessibleObjectFromEvent(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                                          static_cast<DWORD>(install->accessibleId()), &fromEvent,
                                                          &child));
  EXPECT_EQ(T(L"Button_install_fast"), describe(fromEvent, child.lVal).name);
  fromEvent->Release();

  // A control that left the screen keeps its id and reports itself invisible.
  frame->selectPage(2);
  EXPECT_TRUE(state(install) & STATE_SYSTEM_INVISIBLE);
  std::map<LONG, Child> progressPage = listedChildren(acc);
  EXPECT_EQ(0u, progressPage.count(install->accessibleId()));
  EXPECT_EQ(1u, progressPage.count(frame->findControl(L"loadingprogresslabel")->accessibleId()));
  // Controls on the progress page: the bar with its value.
  fw::Control* bar = frame->findControl(L"installprogressbar");
  EXPECT_EQ(ROLE_SYSTEM_PROGRESSBAR, describe(acc, bar->accessibleId()).role);
  frame->find<fw::Progress>(L"installprogressbar")->setValue(31);
  EXPECT_TRUE(pumpUntil([&] { return sawEvent(EVENT_OBJECT_VALUECHANGE, hwnd, bar->accessibleId()); }, 1000));
  // The status line above it changes with the download: its new text is announced as a new name.
  fw::Control* status = frame->findControl(L"loadingprogresslabel");
  frame->onProgressDetail(50, 6 * 1048576, 12 * 1048576);
  EXPECT_TRUE(pumpUntil([&] { return sawEvent(EVENT_OBJECT_NAMECHANGE, hwnd, status->accessibleId()); }, 1000));
  EXPECT_NE(std::wstring::npos, describe(acc, status->accessibleId()).name.find(L"(50%)"));
  // The same text again is no change and is not announced again.
  g_events.clear();
  frame->onProgressDetail(50, 6 * 1048576, 12 * 1048576);
  pumpFor(200);
  EXPECT_FALSE(sawEvent(EVENT_OBJECT_NAMECHANGE, hwnd, status->accessibleId()));
  UnhookWinEvent(hook);
  BSTR value = nullptr;
  ASSERT_EQ(S_OK, acc->get_accValue(childVar(bar->accessibleId()), &value));
  EXPECT_EQ(L"31%", takeString(value));
  // Unknown ids are refused.
  BSTR name = nullptr;
  EXPECT_EQ(E_INVALIDARG, acc->get_accName(childVar(0x7FFFFFF0), &name));

  // The window goes; the client's object answers "disconnected" instead of touching freed controls.
  closeFrame();
  long count = -1;
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, acc->get_accChildCount(&count));
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, acc->accDoDefaultAction(childVar(1)));
  acc->Release();
}

TEST_F(MainFrameAccessibility, DefaultActionOfTheInstallButtonStartsTheInstallLikeEnter) {
  openFrame(L"en_US");
  IAccessible* acc = clientObject();
  ASSERT_TRUE(acc != nullptr);
  fw::Control* install = frame->findControl(L"installnowbtn");
  VARIANT id = childVar(install->accessibleId());
  BSTR action = nullptr;
  ASSERT_EQ(S_OK, acc->get_accDefaultAction(id, &action));
  EXPECT_EQ(L"Press", takeString(action));

  // Unavailable while the licence is not accepted: refused, nothing starts.
  frame->find<fw::Option>(L"acceptprotocolopt")->setSelected(false);
  EXPECT_EQ(E_FAIL, acc->accDoDefaultAction(id));
  pumpFor(20);
  EXPECT_EQ(0, page());
  frame->find<fw::Option>(L"acceptprotocolopt")->setSelected(true);

  // Pressed: the call returns at once, the press runs from the message loop.
  ASSERT_EQ(S_OK, acc->accDoDefaultAction(id));
  EXPECT_TRUE(rec.downloads.empty());
  EXPECT_TRUE(pumpUntil([&] { return !rec.downloads.empty(); }, 1000));
  EXPECT_EQ(2, page());
  ASSERT_EQ(1u, rec.downloads.size());
  EXPECT_EQ(L"start", rec.downloads[0]);
  EXPECT_TRUE(rec.hasEvent(L"start_downloader"));
  EXPECT_NE(0u, frame->installClickTick);
  acc->Release();
  std::vector<std::wstring> byAction = rec.events;

  // The same through Enter in a fresh window: the same recorded effects.
  closeFrame();
  DownloaderModel::destroyInstance();
  model = DownloaderModel::instance();
  model->installPath = L"C:\\Veltro\\Veltro9\\";
  model->recommendedPath = model->installPath;
  rec.downloads.clear();
  rec.events.clear();
  openFrame(L"en_US");
  PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(pumpUntil([&] { return !rec.downloads.empty(); }, 1000));
  EXPECT_EQ(2, page());
  EXPECT_EQ(byAction, rec.events);

  // The check box's default action toggles it and notifies the window like a click.
  frame->selectPage(0);
  IAccessible* again = clientObject();
  ASSERT_TRUE(again != nullptr);
  auto* accept = frame->find<fw::Option>(L"acceptprotocolopt");
  ASSERT_EQ(S_OK, again->accDoDefaultAction(childVar(accept->accessibleId())));
  EXPECT_TRUE(pumpUntil([&] { return !accept->isSelected(); }, 1000));
  EXPECT_FALSE(frame->findControl(L"installnowbtn")->isEnabled());  // the window saw "selectchanged"
  again->Release();
}

TEST_F(MainFrameAccessibility, MessageBoxesAreReadAndAnsweredTheSameWay) {
  openFrame(L"en_US");
  model->onDownloadFailed(0);  // the Yes/No box of a download without a partial file
  ASSERT_TRUE(pumpUntil([] { return msg::openMessageBoxes().size() == 1; }, 1000));
  HWND box = msg::openMessageBoxes()[0]->hwnd();
  IAccessible* acc = nullptr;
  ASSERT_EQ(S_OK, fw::oleacc()->accessibleObjectFromWindow(box, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                           reinterpret_cast<void**>(&acc)));
  std::map<std::wstring, Child> byName;
  for (const auto& c : listedChildren(acc)) byName[c.second.name] = c.second;
  ASSERT_EQ(1u, byName.count(T(L"download_error_tip2")));
  EXPECT_EQ(ROLE_SYSTEM_STATICTEXT, byName[T(L"download_error_tip2")].role);
  ASSERT_EQ(1u, byName.count(T(L"No")));
  EXPECT_EQ(ROLE_SYSTEM_PUSHBUTTON, byName[T(L"No")].role);
  ASSERT_EQ(S_OK, acc->accDoDefaultAction(childVar(byName[T(L"No")].id)));
  EXPECT_TRUE(pumpUntil([&] { return rec.quits == 1; }, 1000));  // "No" ends the run
  EXPECT_TRUE(pumpUntil([] { return msg::openMessageBoxes().empty(); }, 1000));
  acc->Release();
}

}  // namespace
