// The two language-code forms (short code "kr", locale "ko_KR"), their conversion, the system's
// user-interface language and the font per language. Pure lookups, any thread; systemLocale reads
// the system setting.
#pragma once
#include <windows.h>

#include <string>

#include "config/font_info.h"

namespace language {

// Short code to locale; "en_US" for a code outside the table.
std::wstring localeOf(const std::wstring& code);
// Locale to short code; "en" for a locale outside the table.
std::wstring codeOf(const std::wstring& locale);
// Locale of a Windows language id (only its primary language counts); "en_US" when unknown.
std::wstring localeOfLanguageId(LANGID id);
// Locale of the user's UI language (GetUserDefaultUILanguage).
std::wstring systemLocale();
// Font row for a short code.
FontInfo fontFor(const std::wstring& code);
// Whether the language of `locale` is written right to left ("ar_IL", "fa_IR").
bool isRightToLeft(const std::wstring& locale);

}  // namespace language
