// Marked-up text right to left: a run (the licence link's phrase) is drawn as one unit, exactly as
// the system draws the whole phrase in right-to-left order (not word by word from the left), and the
// runs of a line are placed from the right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/drawing_surface.h"
#include "tests/support/skinned_windows.h"
#include "ui/framework/draw_text.h"

namespace {

const wchar_t kFirstWord[] = L"\x0627\x062A\x0641\x0627\x0642\x064A\x0629";   // the first word of the phrase
const wchar_t kSecondWord[] = L"\x0627\x0644\x062A\x0631\x062E\x064A\x0635";  // and its second word
const int kWidth = 400, kHeight = 40;

// Leftmost and rightmost column of `surface` holding a pixel of `colour` (0xRRGGBB, exactly), or -1.
std::pair<int, int> columnsOf(const testing_support::DrawingSurface& surface, uint32_t colour) {
  std::vector<uint32_t> p = surface.pixels();
  int lo = -1, hi = -1;
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < kHeight; ++y) {
      if (p[y * kWidth + x] != colour) continue;
      if (lo < 0) lo = x;
      hi = x;
    }
  }
  return {lo, hi};
}

class RightToLeftText : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts_ = testing_support::registerBuiltFontsInMemory();
    font_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                        L"Veltro Sans");
    underlined_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, 0, 0,
                              NONANTIALIASED_QUALITY, 0, L"Veltro Sans");
  }
  void TearDown() override {
    DeleteObject(font_);
    DeleteObject(underlined_);
    testing_support::removeMemoryFonts(fonts_);
  }
  fw::TextStyle style(bool rightToLeft) const {
    fw::TextStyle s;
    s.font = font_;
    s.underlinedFont = underlined_;
    s.color = 0xFF000000;
    s.align = DT_LEFT;
    s.valign = DT_TOP;
    s.markup = true;
    s.rightToLeft = rightToLeft;
    return s;
  }

  std::vector<HANDLE> fonts_;
  HFONT font_ = nullptr, underlined_ = nullptr;
};

}  // namespace

TEST_F(RightToLeftText, LinkPhraseIsDrawnAsOneUnitInRightToLeftOrder) {
  ASSERT_FALSE(fonts_.empty()) << "fonts archive missing";
  const std::wstring phrase = std::wstring(kFirstWord) + L" " + kSecondWord;
  testing_support::DrawingSurface reference(kWidth, kHeight);
  SelectObject(reference.dc(), underlined_);
  SetBkMode(reference.dc(), TRANSPARENT);
  SetTextColor(reference.dc(), RGB(0, 0, 0));
  ExtTextOutW(reference.dc(), 10, 0, ETO_RTLREADING, nullptr, phrase.c_str(), static_cast<UINT>(phrase.size()), nullptr);
  testing_support::DrawingSurface drawn(kWidth, kHeight);
  fw::drawStyledText(drawn.dc(), RECT{10, 0, kWidth, kHeight}, L"<u>" + phrase + L"</u>", style(true));
  EXPECT_TRUE(reference.pixels() == drawn.pixels()) << "the phrase is not drawn as the system draws it";
}

TEST_F(RightToLeftText, RunsOfALineArePlacedFromTheRight) {
  ASSERT_FALSE(fonts_.empty()) << "fonts archive missing";
  const std::wstring text =
      std::wstring(L"<c #FF0000>") + kFirstWord + L" </c><c #0000FF>" + kSecondWord + L"</c>";
  for (bool rightToLeft : {true, false}) {
    testing_support::DrawingSurface surface(kWidth, kHeight);
    fw::drawStyledText(surface.dc(), RECT{10, 0, kWidth, kHeight}, text, style(rightToLeft));
    std::pair<int, int> first = columnsOf(surface, 0xFF0000), second = columnsOf(surface, 0x0000FF);
    ASSERT_GE(first.first, 0);
    ASSERT_GE(second.first, 0);
    if (rightToLeft) EXPECT_LT(second.second, first.first);  // the first run reads first: at the right
    else EXPECT_LT(first.second, second.first);
  }
}

// A message box's text has rich text on but no tag: it is plain text, wrapped by the system with the
// words of both directions ordered within each line (split into words placed one by one, an Arabic
// sentence with "HDD (D)" in it came out with its Latin words in the wrong places).
TEST_F(RightToLeftText, TextWithoutTagsIsDrawnAsPlainText) {
  ASSERT_FALSE(fonts_.empty()) << "fonts archive missing";
  const std::wstring sentence = std::wstring(kFirstWord) + L" HDD (" + kSecondWord + L" D) " + kFirstWord + L" " +
                                kSecondWord + L" SSD (" + kSecondWord + L" C) " + kFirstWord;
  for (bool rightToLeft : {true, false}) {
    fw::TextStyle marked = style(rightToLeft);
    marked.multiline = true;
    marked.align = DT_CENTER;
    fw::TextStyle plain = marked;
    plain.markup = false;
    testing_support::DrawingSurface a(kWidth, kHeight * 2), b(kWidth, kHeight * 2);
    fw::drawStyledText(a.dc(), RECT{10, 0, 210, 2 * kHeight}, sentence, marked);
    fw::drawStyledText(b.dc(), RECT{10, 0, 210, 2 * kHeight}, sentence, plain);
    EXPECT_TRUE(a.pixels() == b.pixels()) << "right to left " << rightToLeft;
  }
}
