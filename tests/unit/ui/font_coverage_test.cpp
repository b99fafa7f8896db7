// Every character the windows show in a language is in the font the installer registers for that
// language: the texts of its column of the text table, and what the program composes around them
// (byte counts, percentages, the game download line with its full-width colon). A character the font
// lacks is drawn as a box. Checked with the shipped fonts, registered as the installer registers them,
// by asking GDI for each character's glyph.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/language.h"
#include "model/downloader_model.h"
#include "resources/font_setup.h"
#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/paint_manager.h"
#include "ui/framework/window_base.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/progress_rules.h"
#include "ui/window_fonts.h"

namespace {

// The short codes of the language table, and codes outside it (a file name may carry any).
const wchar_t* const kCodes[] = {L"tw", L"kr", L"vn", L"th", L"ru", L"pt", L"tr", L"es", L"ar", L"jp", L"fa",
                                 L"in", L"de", L"fr", L"id", L"cn", L"it", L"en", L"my", L"ua", L"br", L"xx"};

// What the program composes around the texts of `table`, through the functions the windows use.
std::vector<std::wstring> composedTexts(const std::map<std::wstring, std::wstring>& table) {
  auto text = [&table](const wchar_t* id) {
    auto it = table.find(id);
    return it == table.end() ? std::wstring(id) : it->second;
  };
  std::vector<std::wstring> out;
  out.push_back(ui::byteCountLabel(500, 1000000));
  out.push_back(ui::byteCountLabel(2048, 398721024));
  out.push_back(ui::byteCountLabel(147849216, 398721024));
  for (bool arabic : {false, true}) {
    out.push_back(ui::downloadStatusLabel(text(L"Label_downloading"), 37, 1, 2, arabic));
    out.push_back(ui::downloadStatusLabel(text(L"Label_downloading"), 0, 5000, 1000000, arabic));
  }
  out.push_back(ui::apkProgressLabel(text(L"progress_downloading_label2"), L"Puzzle", 1, 2, 921600, 2097152));
  out.push_back(ui::apkProgressLabel(text(L"progress_downloading_label2"), L"Puzzle", 1, 1, 105472, 1048576));
  return out;
}

std::wstring hex(wchar_t c) {
  wchar_t buffer[16];
  swprintf(buffer, 16, L"U+%04X", static_cast<unsigned>(c));
  return buffer;
}

}  // namespace

TEST(FontCoverage, EveryCharacterShownInALanguageIsInItsFont) {
  ui_test::Recorder recorder;
  ASSERT_TRUE(ui_test::setUp(recorder));
  std::string tableBytes;
  ASSERT_TRUE(resources::readEmbeddedSkinFile(L"multi_language.tsv", tableBytes));
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  for (const wchar_t* code : kCodes) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(code)));
    const std::wstring fontFile = language::fontFor(code).fileName;
    if (fontFile.empty()) continue;  // the system's font serves this language (Thai)
    std::map<std::wstring, std::wstring> table;
    ASSERT_TRUE(resources::parseTextTable(tableBytes, language::localeOf(code), table));
    std::vector<std::wstring> texts;
    for (const auto& row : table) texts.push_back(row.second);
    for (const std::wstring& composed : composedTexts(table)) texts.push_back(composed);

    common::ScopedFontResource font = testing_support::registerBuiltFont(fontFile);
    ASSERT_TRUE(font) << "no font " << testing::PrintToString(fontFile);
    const std::wstring face = resources::fontFaceForFile(fontFile);
    HFONT handle = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    HGDIOBJ old = SelectObject(dc, handle);
    wchar_t selected[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, selected);
    EXPECT_EQ(std::wstring(selected), face) << "the registered font is not the one drawn";
    std::set<wchar_t> missing;
    for (const std::wstring& text : texts) {
      std::vector<WORD> glyphs(text.size() + 1);
      if (text.empty()) continue;
      ASSERT_NE(GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                 GGI_MARK_NONEXISTING_GLYPHS),
                GDI_ERROR);
      for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0x200C || c == 0x200D || c == 0x200E || c == 0x200F)
          continue;  // line breaks and marks that draw nothing
        if (glyphs[i] == 0xFFFF) missing.insert(c);
      }
    }
    std::wstring list;
    for (wchar_t c : missing) list += hex(c) + L" ";
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(fontFile) << " lacks " << testing::PrintToString(list);
    SelectObject(dc, old);
    DeleteObject(handle);
  }
  DeleteDC(dc);
  ui_test::tearDown();
}

namespace {

std::wstring faceOf(fw::PaintManager& pm, int id) {
  LOGFONTW font = {};
  GetObjectW(pm.font(id), sizeof font, &font);
  return font.lfFaceName;
}

}  // namespace

// The boxes draw with the font registered for the language, as the main window does: their layouts
// name the CJK face, which a Latin, Cyrillic or Arabic language never registers.
TEST(FontCoverage, EveryBoxDrawsWithTheFontOfTheLanguage) {
  ui_test::Recorder recorder;
  ASSERT_TRUE(ui_test::setUp(recorder));
  for (const wchar_t* locale : {L"en_US", L"ru_RU", L"ar_IL", L"zh_TW"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(locale)));
    ui_test::useLanguage(locale);
    DownloaderModel* model = DownloaderModel::instance();
    model->fontInfo = language::fontFor(language::codeOf(locale));
    common::ScopedFontResource font = testing_support::registerBuiltFont(model->fontInfo.fileName);
    const std::wstring face = resources::fontFaceForFile(model->fontInfo.fileName);
    ASSERT_EQ(ui::languageFontFace(), face);
    CMainFrame* frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    ASSERT_NE(frame, nullptr);
    frame->showDownloadErrorBox();
    frame->showInstallErrorBox();
    std::vector<std::pair<const char*, fw::WindowBase*>> boxes = {
        {"exit box", showExitConfirmation(frame->hwnd())},
        {"download error box", frame->downloadErrorBox},
        {"install error box", frame->installErrorBox},
        {"message box", msg::showNotice(frame->hwnd(), 0, L"title", L"text", msg::MessageButton{L"OK", nullptr, true})},
    };
    for (const auto& box : boxes) {
      ASSERT_NE(box.second, nullptr) << box.first;
      for (int id : {-1, 0, 1, 2, 3}) EXPECT_EQ(faceOf(box.second->paintManager(), id), face) << box.first << " font " << id;
    }
    for (auto* box : msg::openMessageBoxes()) DestroyWindow(box->hwnd());
    if (DownloaderBox* exit = currentExitBox()) DestroyWindow(exit->hwnd());
    DestroyWindow(frame->hwnd());
    testing_support::pumpFor(20);
    DownloaderModel::destroyInstance();
  }
  ui_test::useLanguage(L"en_US");
  ui_test::tearDown();
}
