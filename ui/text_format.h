// Fills the "%s" places of a translated text. Texts come from the skin's table, so anything but "%s"
// and "%%" is copied as written instead of being handed to printf. Any thread.
#pragma once
#include <initializer_list>
#include <string>

namespace ui {

// Replaces the n-th "%s" by the n-th argument ("" when there are fewer), "%%" by "%".
std::wstring formatText(const std::wstring& format, std::initializer_list<std::wstring> args);

}  // namespace ui
