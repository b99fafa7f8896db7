/*
 * Converts between short language codes and locales with one table, maps a Windows UI language id
 * to a locale with a second, and picks a font row with a third. Every lookup is a linear scan that
 * stops at the first matching row, and each falls back to a fixed English result when no row
 * matches.
 */
#include "config/language.h"

#include <iterator>

namespace language {
namespace {

struct CodePair {
  const wchar_t* code;
  const wchar_t* locale;
};

// Each short code appears once; localeOf reads the table from the front, codeOf from the back.
const CodePair kCodes[] = {
    {L"tw", L"zh_TW"}, {L"kr", L"ko_KR"}, {L"vn", L"vi_VN"}, {L"th", L"th_TH"}, {L"ru", L"ru_RU"},
    {L"pt", L"pt_PT"}, {L"tr", L"tr_TR"}, {L"es", L"es_ES"}, {L"ar", L"ar_IL"}, {L"jp", L"ja_JP"},
    {L"fa", L"fa_IR"}, {L"in", L"hi_IN"}, {L"de", L"de_DE"}, {L"fr", L"fr_FR"}, {L"id", L"in_ID"},
    {L"cn", L"zh_CN"}, {L"it", L"it_IT"}, {L"en", L"en_US"}, {L"my", L"ms_MY"}, {L"ua", L"uk_UA"},
};

// The locale of a Windows primary language id.
const struct {
  unsigned primary;
  const wchar_t* locale;
} kPrimaryLanguages[] = {
    {0x01, L"ar_IL"}, {0x04, L"zh_TW"}, {0x07, L"de_DE"}, {0x09, L"en_US"}, {0x0A, L"es_ES"},
    {0x0C, L"fr_FR"}, {0x10, L"it_IT"}, {0x11, L"ja_JP"}, {0x12, L"ko_KR"}, {0x16, L"pt_PT"},
    {0x19, L"ru_RU"}, {0x1E, L"th_TH"}, {0x1F, L"tr_TR"}, {0x21, L"in_ID"}, {0x22, L"uk_UA"},
    {0x29, L"fa_IR"}, {0x2A, L"vi_VN"}, {0x39, L"hi_IN"}, {0x3E, L"ms_MY"},
};

struct FontRow {
  const wchar_t* match;
  const wchar_t* code;
  const wchar_t* fileName;
};

// The match column is what callers pass and code is what comes back, so "br" returns "pt"; an
// empty file name is returned as it is.
const FontRow kFonts[] = {
    {L"tw", L"tw", L"NotoSans-Regular.otf"}, {L"kr", L"kr", L"NotoSans-Regular.otf"},
    {L"jp", L"jp", L"NotoSans-Regular.otf"}, {L"vn", L"vn", L"Roboto-Regular.otf"},
    {L"th", L"th", L""},                     {L"pt", L"pt", L"Roboto-Regular.otf"},
    {L"br", L"pt", L"Roboto-Regular.otf"},   {L"ru", L"ru", L"Roboto-Regular.otf"},
    {L"es", L"es", L"Roboto-Regular.otf"},   {L"ar", L"ar", L"Roboto-Regular.otf"},
    {L"de", L"de", L"Roboto-Regular.otf"},   {L"fr", L"fr", L"Roboto-Regular.otf"},
    {L"id", L"id", L"Roboto-Regular.otf"},
    // Simplified Chinese, and Hindi (whose texts are the table's first column, Simplified Chinese):
    // texts in Chinese script, drawn with the CJK font; the customer-information block stays "en".
    {L"cn", L"en", L"NotoSans-Regular.otf"}, {L"in", L"en", L"NotoSans-Regular.otf"},
};

}  // namespace

std::wstring localeOf(const std::wstring& code) {
  for (const CodePair& p : kCodes)
    if (code == p.code) return p.locale;
  return L"en_US";
}

std::wstring codeOf(const std::wstring& locale) {
  // Scanning from the end means that if two rows ever shared a locale, the later row's code would
  // win.
  for (auto it = std::rbegin(kCodes); it != std::rend(kCodes); ++it)
    if (locale == it->locale) return it->code;
  return L"en";
}

std::wstring localeOfLanguageId(LANGID id) {
  // The low ten bits of a LANGID are its primary language: 0x0412 gives 0x12, ko_KR, and 0x0804
  // gives 0x04, zh_TW.
  unsigned primary = id & 0x3FF;
  if (primary == 0x04) return L"zh_TW";  // every Chinese UI language
  for (const auto& row : kPrimaryLanguages)
    if (row.primary == primary) return row.locale;
  return L"en_US";
}

std::wstring systemLocale() { return localeOfLanguageId(GetUserDefaultUILanguage()); }

FontInfo fontFor(const std::wstring& code) {
  for (const FontRow& r : kFonts)
    if (code == r.match) return FontInfo{r.code, r.fileName};
  return FontInfo{L"en", L"Roboto-Regular.otf"};
}

bool isRightToLeft(const std::wstring& locale) {
  // With no underscore, find gives npos and the whole string is kept, so a bare "ar" also counts
  // as right to left.
  const std::wstring language = locale.substr(0, locale.find(L'_'));
  return language == L"ar" || language == L"fa";
}

}  // namespace language
