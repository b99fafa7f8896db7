// oleacc.dll loaded from System32 by name, its functions found by GetProcAddress.
#include "ui/framework/oleacc_functions.h"

#include "common/log.h"

namespace fw {
namespace {

// Casts through void* to the slot's function-pointer type, logs any missing export by name, and
// reports whether it was found.
template <class F>
bool bindFunction(HMODULE module, const char* name, F& slot) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (!slot) VLOG("fw::oleacc", L"oleacc.dll has no %S", name);
  return slot != nullptr;
}

// Fills one static table. The library is searched in System32 only and is never freed here, so the
// bound pointers stay usable.
const OleaccFunctions* load() {
  static OleaccFunctions functions;
  HMODULE module = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) {
    VLOG("fw::oleacc", L"oleacc.dll not loaded from System32: %u; windows stay opaque to screen readers",
         GetLastError());
    return nullptr;
  }
  bool ok = bindFunction(module, "LresultFromObject", functions.lresultFromObject);
  // The call comes before "&& ok", so every export is still looked up and each missing one is
  // logged.
  ok = bindFunction(module, "AccessibleObjectFromWindow", functions.accessibleObjectFromWindow) && ok;
  ok = bindFunction(module, "AccessibleObjectFromEvent", functions.accessibleObjectFromEvent) && ok;
  ok = bindFunction(module, "AccessibleChildren", functions.accessibleChildren) && ok;
  return ok ? &functions : nullptr;
}

}  // namespace

const OleaccFunctions* oleacc() {
  // A function-local static makes load run only on the first call. A null result is cached too, so
  // a failed load is not retried.
  static const OleaccFunctions* functions = load();
  return functions;
}

}  // namespace fw
