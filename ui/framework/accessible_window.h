// The Active Accessibility view of a skinned window: its client area as an IAccessible whose children
// are the window's visible controls (simple elements whose child id is Control::accessibleId(), which is
// never reused). Created by the paint manager for WM_GETOBJECT; a client may keep it after the window
// is gone, so the manager disconnects it and every call then fails. UI thread only (calls from other
// processes are marshalled to it).
#pragma once
#include <windows.h>
#include <oleacc.h>

#include <vector>

namespace fw {

class Control;
class PaintManager;

// Posted to the window by accDoDefaultAction: WPARAM is the control's child id.
const UINT kAccessibleActionMessage = WM_APP + 0x3F1;

class AccessibleWindow final : public IAccessible, public IEnumVARIANT {
 public:
  explicit AccessibleWindow(PaintManager* manager);
  AccessibleWindow(const AccessibleWindow&) = delete;
  AccessibleWindow& operator=(const AccessibleWindow&) = delete;

  // The window is going away: forget the manager; later calls return CO_E_OBJNOTCONNECTED.
  void disconnect() { manager_ = nullptr; }

  // The controls a client sees as children, in tree order.
  static std::vector<Control*> exposedChildren(PaintManager& manager);
  // The exposed control with this child id (visible or not), or null.
  static Control* controlById(PaintManager& manager, LONG id);
  // The default action of a control, run later on the UI thread through the same path as Enter.
  static void runDefaultAction(PaintManager& manager, LONG id);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IDispatch (not offered: clients use the IAccessible methods)
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** parent) override;
  STDMETHODIMP get_accChildCount(long* count) override;
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override;
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override;
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override;
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override;
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override;
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override;
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override;
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  STDMETHODIMP get_accFocus(VARIANT* focus) override;
  STDMETHODIMP get_accSelection(VARIANT* selection) override;
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override;
  STDMETHODIMP accSelect(long flags, VARIANT child) override;
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override;
  STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override;
  STDMETHODIMP accDoDefaultAction(VARIANT child) override;
  STDMETHODIMP put_accName(VARIANT, BSTR) override;
  STDMETHODIMP put_accValue(VARIANT, BSTR) override;
  // IEnumVARIANT over the children (child ids as VT_I4)
  STDMETHODIMP Next(ULONG count, VARIANT* out, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumVARIANT** out) override;

 private:
  ~AccessibleWindow();
  // Resolves `child`: S_OK with *control null for the window itself, or the control.
  HRESULT resolve(const VARIANT& child, Control** control);

  LONG refs_ = 1;
  PaintManager* manager_;
  ULONG cursor_ = 0;
};

}  // namespace fw
