// The IAccessible of a skinned window's client area, written out by hand: the framework has no type
// library, so IDispatch offers nothing and clients use the IAccessible methods.
#include "ui/framework/accessible_window.h"

#include "common/text.h"
#include "ui/framework/skin_source.h"
#include "ui/framework/accessible_rules.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/framework/markup_text.h"
#include "ui/framework/oleacc_functions.h"
#include "ui/framework/paint_manager.h"

namespace fw {
namespace {

// Option fields are filled only for options and readOnly only for edits; a control with an empty
// rect counts as not shown even when it is visible.
AccessibleTraits traitsOf(PaintManager& m, Control* c) {
  AccessibleTraits t;
  t.className = c->className();
  t.hasImage = c->hasNormalImage();
  t.handCursor = c->isHandCursor();
  if (auto* option = dynamic_cast<Option*>(c)) {
    t.radio = option->isRadio();
    t.selected = option->isSelected();
  }
  t.enabled = c->isEnabled();
  const RECT& r = c->rect();
  t.shown = c->isReallyVisible() && r.right > r.left && r.bottom > r.top;
  t.focusable = c->isFocusable();
  t.focused = m.focused() == c;
  t.hot = m.hot() == c;
  t.pushed = m.pushed() == c;
  if (auto* edit = dynamic_cast<Edit*>(c)) t.readOnly = edit->isReadOnly();
  return t;
}

// Edits and combos give their content as a value, so it never becomes their name.
bool hasValueInsteadOfText(const Control* c) {
  return dynamic_cast<const Edit*>(c) || dynamic_cast<const Combo*>(c);
}

// The text a sighted user reads on the control, without markup.
std::wstring shownText(const Control* c) {
  // Value controls have no shown text, so their name comes from the tooltip or a nearby label.
  if (hasValueInsteadOfText(c)) return std::wstring();
  std::wstring t = c->displayText();
  return c->showsHtml() ? plainOfMarkup(t) : t;
}

// For a check box or an edit without text: the nearest label beside it in its row, after it first
// (a check box is followed by its text), then before it.
std::wstring describingLabel(const Control* c) {
  Container* parent = c->parent();
  if (!parent) return std::wstring();
  // Siblings after the control are searched first, then those before; the first visible label with
  // text wins, e.g. children [Option, Label "Remember"] name the option "Remember".
  int index = parent->indexOf(c);
  auto labelAt = [parent](int i) -> std::wstring {
    auto* label = dynamic_cast<Label*>(parent->childAt(i));
    return label && label->isVisible() ? shownText(label) : std::wstring();
  };
  for (int i = index + 1; i < parent->count(); ++i) {
    std::wstring t = labelAt(i);
    if (!t.empty()) return t;
  }
  for (int i = index - 1; i >= 0; --i) {
    std::wstring t = labelAt(i);
    if (!t.empty()) return t;
  }
  return std::wstring();
}

std::wstring nameOf(PaintManager& m, Control* c) {
  std::wstring label;
  DWORD role = accessibleRole(traitsOf(m, c));
  std::wstring shown = shownText(c);
  std::wstring tip = skinSource().text(c->tooltip());
  // The label search runs only when neither shown text nor tooltip gives a name, and never for
  // text lines or progress bars.
  if (shown.empty() && tip.empty() && role != ROLE_SYSTEM_STATICTEXT && role != ROLE_SYSTEM_PROGRESSBAR)
    label = describingLabel(c);
  return accessibleName(shown, tip, label);
}

bool isExposed(PaintManager& m, Control* c) {
  DWORD role = accessibleRole(traitsOf(m, c));
  // Role 0 controls are left out of the tree entirely.
  if (role == 0) return false;
  // An empty text line carries nothing to read.
  return role != ROLE_SYSTEM_STATICTEXT || !nameOf(m, c).empty();
}

struct Collect {
  PaintManager* manager;
  std::vector<Control*>* out;
  bool shownOnly;
};

void collect(Control* c, void* context) {
  auto* k = static_cast<Collect*>(context);
  if (!isExposed(*k->manager, c)) return;
  // With shownOnly set, invisible controls are dropped too; controlById collects with it unset, so
  // an id still resolves for a hidden control.
  if (k->shownOnly && (accessibleState(traitsOf(*k->manager, c)) & STATE_SYSTEM_INVISIBLE)) return;
  k->out->push_back(c);
}

std::vector<Control*> allExposed(PaintManager& m, bool shownOnly) {
  std::vector<Control*> out;
  // Layout is updated first so rects and visibility are current before the walk.
  m.updateLayout();
  if (m.root()) {
    Collect k = {&m, &out, shownOnly};
    m.root()->forEach(collect, &k);
  }
  return out;
}

// Empty text gives S_FALSE with a null BSTR; the caller frees any BSTR returned.
HRESULT giveString(const std::wstring& s, BSTR* out) {
  *out = nullptr;
  if (s.empty()) return S_FALSE;
  *out = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Also carries role and state numbers, not only child ids.
void setChildId(VARIANT* v, LONG id) {
  VariantInit(v);
  v->vt = VT_I4;
  v->lVal = id;
}

std::wstring windowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  // The buffer has one extra slot for the terminator; a failed or empty read gives an empty
  // string.
  n = GetWindowTextW(hwnd, &t[0], n + 1);
  t.resize(static_cast<size_t>(n > 0 ? n : 0));
  return t;
}

bool windowHasFocus(HWND hwnd) {
  HWND focus = GetFocus();
  // True when the window or one of its child windows holds keyboard focus.
  return focus && (focus == hwnd || IsChild(hwnd, focus));
}

}  // namespace

AccessibleWindow::AccessibleWindow(PaintManager* manager) : manager_(manager) {}
AccessibleWindow::~AccessibleWindow() = default;

// The child list seen by clients: exposed controls that are shown, in tree order.
std::vector<Control*> AccessibleWindow::exposedChildren(PaintManager& manager) { return allExposed(manager, true); }

Control* AccessibleWindow::controlById(PaintManager& manager, LONG id) {
  // CHILDID_SELF is 0 and resolve handles it first, so only positive ids are searched.
  if (id <= 0) return nullptr;
  for (Control* c : allExposed(manager, false)) {
    if (c->accessibleId() == id) return c;
  }
  return nullptr;
}

void AccessibleWindow::runDefaultAction(PaintManager& manager, LONG id) {
  Control* c = controlById(manager, id);
  // Does nothing when the id no longer resolves or the control is disabled or not really visible.
  if (c && c->isEnabled() && c->isReallyVisible()) c->activate();
}

HRESULT AccessibleWindow::resolve(const VARIANT& child, Control** control) {
  *control = nullptr;
  // Shared by the methods that take a child: fails once the window is gone, rejects non-VT_I4 or
  // unknown ids, and returns S_OK with a null control for the window itself.
  if (!manager_ || !IsWindow(manager_->hwnd())) return CO_E_OBJNOTCONNECTED;
  if (child.vt != VT_I4) return E_INVALIDARG;
  if (child.lVal == CHILDID_SELF) return S_OK;
  *control = controlById(*manager_, child.lVal);
  return *control ? S_OK : E_INVALIDARG;
}

// ---- IUnknown ----

STDMETHODIMP AccessibleWindow::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown and IDispatch map to the IAccessible base, so all three give one identity.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
    *out = static_cast<IAccessible*>(this);
  } else if (riid == IID_IEnumVARIANT) {
    *out = static_cast<IEnumVARIANT*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) AccessibleWindow::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) AccessibleWindow::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  // Returns the local count because the object may already be deleted.
  return static_cast<ULONG>(left);
}

// ---- IDispatch ----

STDMETHODIMP AccessibleWindow::GetTypeInfoCount(UINT* count) {
  // No type info, so the IDispatch methods below are left unimplemented and clients call
  // IAccessible directly.
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
STDMETHODIMP AccessibleWindow::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP AccessibleWindow::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
STDMETHODIMP AccessibleWindow::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// ---- IAccessible ----

STDMETHODIMP AccessibleWindow::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!manager_ || !IsWindow(manager_->hwnd())) return CO_E_OBJNOTCONNECTED;
  const OleaccFunctions* f = oleacc();
  // Without the oleacc functions there is no parent object to give.
  if (!f) return S_FALSE;
  // The parent is the standard window object of the same HWND.
  return f->accessibleObjectFromWindow(manager_->hwnd(), static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                       reinterpret_cast<void**>(parent));
}

STDMETHODIMP AccessibleWindow::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!manager_ || !IsWindow(manager_->hwnd())) return CO_E_OBJNOTCONNECTED;
  *count = static_cast<long>(exposedChildren(*manager_).size());
  return S_OK;
}

STDMETHODIMP AccessibleWindow::get_accChild(VARIANT child, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  // A known child gives S_FALSE with null, since it has no object of its own and is reached
  // through this one by id; the window itself gives E_INVALIDARG.
  return c ? S_FALSE : E_INVALIDARG;  // children are simple elements of this object
}

STDMETHODIMP AccessibleWindow::get_accName(VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  // The window itself is named by its caption.
  return giveString(c ? nameOf(*manager_, c) : windowText(manager_->hwnd()), name);
}

STDMETHODIMP AccessibleWindow::get_accValue(VARIANT child, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  if (auto* bar = dynamic_cast<Progress*>(c)) {
    int span = bar->maximum() - bar->minimum();
    // Percent within the bar's range, e.g. minimum 0, maximum 200, value 50 gives MulDiv(50, 100,
    // 200) = 25, "25%"; an empty or inverted range gives "0%".
    int percent = span > 0 ? MulDiv(bar->value() - bar->minimum(), 100, span) : 0;
    return giveString(common::decimal(percent) + L"%", value);
  }
  if (c && hasValueInsteadOfText(c)) {
    HRESULT given = giveString(c->text(), value);
    // An empty edit or combo still has a value, the empty string, rather than none.
    if (given == S_FALSE) *value = SysAllocString(L"");
    return S_OK;
  }
  // Other controls and the window itself have no value.
  return DISP_E_MEMBERNOTFOUND;
}

STDMETHODIMP AccessibleWindow::get_accDescription(VARIANT child, BSTR* description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  if (!c) return S_FALSE;
  std::wstring tip = skinSource().text(c->tooltip());
  // The tooltip is a description only when it differs from the name, so a tooltip that became an
  // image button's name is not read twice.
  return tip == nameOf(*manager_, c) ? S_FALSE : giveString(tip, description);
}

STDMETHODIMP AccessibleWindow::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  // The window itself reports ROLE_SYSTEM_CLIENT.
  setChildId(role, static_cast<LONG>(c ? accessibleRole(traitsOf(*manager_, c)) : ROLE_SYSTEM_CLIENT));
  return S_OK;
}

STDMETHODIMP AccessibleWindow::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  DWORD bits = 0;
  if (c) {
    bits = accessibleState(traitsOf(*manager_, c));
  } else {
    HWND hwnd = manager_->hwnd();
    // The window is always focusable; its other bits come from the Win32 window state.
    bits = STATE_SYSTEM_FOCUSABLE;
    if (GetFocus() == hwnd) bits |= STATE_SYSTEM_FOCUSED;
    if (!IsWindowVisible(hwnd)) bits |= STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled(hwnd)) bits |= STATE_SYSTEM_UNAVAILABLE;
  }
  setChildId(state, static_cast<LONG>(bits));
  return S_OK;
}

STDMETHODIMP AccessibleWindow::get_accHelp(VARIANT, BSTR* help) {
  if (!help) return E_POINTER;
  *help = nullptr;
  return S_FALSE;
}

STDMETHODIMP AccessibleWindow::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  // Both pointers may be null here; there is no help topic.
  if (file) *file = nullptr;
  if (topic) *topic = -1;
  return S_FALSE;
}

STDMETHODIMP AccessibleWindow::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
  if (!shortcut) return E_POINTER;
  *shortcut = nullptr;
  return S_FALSE;
}

STDMETHODIMP AccessibleWindow::get_accFocus(VARIANT* focus) {
  if (!focus) return E_POINTER;
  VariantInit(focus);
  if (!manager_ || !IsWindow(manager_->hwnd())) return CO_E_OBJNOTCONNECTED;
  // Focus outside this window gives S_FALSE with an empty variant; a focused control that is not
  // exposed reports the window itself.
  if (!windowHasFocus(manager_->hwnd())) return S_FALSE;
  Control* c = manager_->focused();
  setChildId(focus, c && isExposed(*manager_, c) ? c->accessibleId() : CHILDID_SELF);
  return S_OK;
}

STDMETHODIMP AccessibleWindow::get_accSelection(VARIANT* selection) {
  if (!selection) return E_POINTER;
  VariantInit(selection);
  // No selection is ever reported.
  return S_FALSE;
}

STDMETHODIMP AccessibleWindow::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!action) return E_POINTER;
  *action = nullptr;
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  if (!c) return S_FALSE;
  std::wstring verb = accessibleDefaultAction(traitsOf(*manager_, c));
  // Controls without a verb give DISP_E_MEMBERNOTFOUND rather than an empty string.
  return verb.empty() ? DISP_E_MEMBERNOTFOUND : giveString(verb, action);
}

STDMETHODIMP AccessibleWindow::accSelect(long flags, VARIANT child) {
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  // Only SELFLAG_TAKEFOCUS is acted on; flags without it fail, and other bits next to it are
  // ignored.
  if (!(flags & SELFLAG_TAKEFOCUS)) return DISP_E_MEMBERNOTFOUND;
  if (!c) {
    SetFocus(manager_->hwnd());
    return S_OK;
  }
  // Non-focusable or invisible controls give S_FALSE and the focus stays where it is.
  if (!c->isFocusable() || (accessibleState(traitsOf(*manager_, c)) & STATE_SYSTEM_INVISIBLE)) return S_FALSE;
  manager_->setFocus(c);
  return S_OK;
}

STDMETHODIMP AccessibleWindow::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  RECT r;
  if (c) {
    // Layout is refreshed before the rect is read; rects are client coordinates and become screen
    // coordinates through the window.
    manager_->updateLayout();
    r = c->rect();
  } else {
    GetClientRect(manager_->hwnd(), &r);
  }
  // E.g. a control at client (10, 20), 100 by 32, in a window whose client origin is at screen
  // (300, 200), reports 310, 220, 100, 32.
  POINT origin = {r.left, r.top};
  ClientToScreen(manager_->hwnd(), &origin);
  *left = origin.x;
  *top = origin.y;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return S_OK;
}

STDMETHODIMP AccessibleWindow::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  Control* from = nullptr;
  HRESULT hr = resolve(start, &from);
  if (FAILED(hr)) return hr;
  std::vector<Control*> children = exposedChildren(*manager_);
  Control* to = nullptr;
  // From the window itself only first and last child lead anywhere, and an empty list gives
  // S_FALSE.
  if (!from) {
    if (direction == NAVDIR_FIRSTCHILD && !children.empty()) to = children.front();
    else if (direction == NAVDIR_LASTCHILD && !children.empty()) to = children.back();
    else if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD) return S_FALSE;  // the window's
  } else {
    // From a child, first and last child are invalid; next, down and right step forward in tree
    // order, and every other direction steps back.
    if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) return E_INVALIDARG;
    size_t i = 0;
    while (i < children.size() && children[i] != from) ++i;
    bool forward = direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT;
    // A control that resolves but is not shown is not in the list, so it leads nowhere; e.g. from
    // the first child, NAVDIR_PREVIOUS gives S_FALSE.
    if (i < children.size()) {
      if (forward && i + 1 < children.size()) to = children[i + 1];
      else if (!forward && i > 0) to = children[i - 1];
    }
  }
  if (!to) return S_FALSE;
  setChildId(end, to->accessibleId());
  return S_OK;
}

STDMETHODIMP AccessibleWindow::accHitTest(long x, long y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  if (!manager_ || !IsWindow(manager_->hwnd())) return CO_E_OBJNOTCONNECTED;
  POINT pt = {x, y};
  ScreenToClient(manager_->hwnd(), &pt);
  RECT client;
  GetClientRect(manager_->hwnd(), &client);
  // Points outside the client area give S_FALSE with an empty variant.
  if (!PtInRect(&client, pt)) return S_FALSE;
  std::vector<Control*> children = exposedChildren(*manager_);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {  // later controls are drawn on top
    if (PtInRect(&(*it)->rect(), pt)) {
      setChildId(child, (*it)->accessibleId());
      return S_OK;
    }
  }
  // Inside the client area but on no exposed control: the window itself.
  setChildId(child, CHILDID_SELF);
  return S_OK;
}

STDMETHODIMP AccessibleWindow::accDoDefaultAction(VARIANT child) {
  Control* c = nullptr;
  HRESULT hr = resolve(child, &c);
  if (FAILED(hr)) return hr;
  if (!c) return DISP_E_MEMBERNOTFOUND;
  AccessibleTraits t = traitsOf(*manager_, c);
  if (accessibleDefaultAction(t).empty()) return DISP_E_MEMBERNOTFOUND;
  // Disabled or hidden controls fail before anything is posted.
  if (!t.enabled || !t.shown) return E_FAIL;
  // The client gets its answer at once; the action runs from the message loop, as a key press would,
  // so a box it opens does not block the caller.
  return PostMessageW(manager_->hwnd(), kAccessibleActionMessage, static_cast<WPARAM>(c->accessibleId()), 0)
             ? S_OK
             : E_FAIL;
}

STDMETHODIMP AccessibleWindow::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
STDMETHODIMP AccessibleWindow::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

// ---- IEnumVARIANT ----

STDMETHODIMP AccessibleWindow::Next(ULONG count, VARIANT* out, ULONG* fetched) {
  // fetched may be null only when a single item is asked for.
  if (!out || (count > 1 && !fetched)) return E_POINTER;
  if (fetched) *fetched = 0;
  if (!manager_ || !IsWindow(manager_->hwnd())) return CO_E_OBJNOTCONNECTED;
  std::vector<Control*> children = exposedChildren(*manager_);
  ULONG n = 0;
  while (n < count && cursor_ < children.size()) setChildId(&out[n++], children[cursor_++]->accessibleId());
  if (fetched) *fetched = n;
  // Fewer items than asked gives S_FALSE, e.g. 3 asked with 2 left fetches 2.
  return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP AccessibleWindow::Skip(ULONG count) {
  if (!manager_ || !IsWindow(manager_->hwnd())) return CO_E_OBJNOTCONNECTED;
  size_t total = exposedChildren(*manager_).size();
  cursor_ += count;
  // Skipping past the end clamps the cursor to the count and gives S_FALSE.
  if (cursor_ > total) {
    cursor_ = static_cast<ULONG>(total);
    return S_FALSE;
  }
  return S_OK;
}

STDMETHODIMP AccessibleWindow::Reset() {
  cursor_ = 0;
  return S_OK;
}

STDMETHODIMP AccessibleWindow::Clone(IEnumVARIANT** out) {
  if (out) *out = nullptr;
  // Cloning is not offered; out is nulled when given.
  return E_NOTIMPL;
}

}  // namespace fw
