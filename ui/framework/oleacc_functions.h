// The few functions of oleacc.dll that the accessibility support needs. oleacc is not a KnownDLL, so it
// is never imported: it is loaded on first use from System32 only. UI thread (loaded once, kept).
#pragma once
#include <windows.h>
#include <oleacc.h>

namespace fw {

struct OleaccFunctions {
  LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
  HRESULT(WINAPI* accessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
  HRESULT(WINAPI* accessibleObjectFromEvent)(HWND, DWORD, DWORD, IAccessible**, VARIANT*) = nullptr;
  HRESULT(WINAPI* accessibleChildren)(IAccessible*, LONG, LONG, VARIANT*, LONG*) = nullptr;
};

// The functions, or null when oleacc.dll cannot be loaded from System32 or lacks one of them (logged
// once; the window then answers WM_GETOBJECT as a plain window would).
const OleaccFunctions* oleacc();

}  // namespace fw
