// Pure parts of the framework: attribute values, image descriptors, the nine-grid split, markup runs.
#include <gtest/gtest.h>

#include "ui/framework/attributes.h"
#include "ui/framework/image_descriptor.h"
#include "ui/framework/markup_text.h"

using namespace fw;

TEST(Attributes, StrictValues) {
  DWORD c = 0;
  // Eight hex digits are read as ARGB. Six digits get an opaque alpha, so #268fd6 becomes
  // 0xFF268FD6. A 0x prefix is accepted in place of the hash.
  EXPECT_TRUE(parseColor(L"#FF268FD6", c)); EXPECT_EQ(0xFF268FD6u, c);
  EXPECT_TRUE(parseColor(L"#268fd6", c)); EXPECT_EQ(0xFF268FD6u, c);
  EXPECT_TRUE(parseColor(L"0xFFFFFFFF", c)); EXPECT_EQ(0xFFFFFFFFu, c);
  // The whole string must be the colour: empty text, five digits, digits that are not hex, colour
  // names and trailing text are all refused.
  for (const wchar_t* bad : {L"", L"#12345", L"#GG000000", L"red", L"#FF268FD6 x"}) EXPECT_FALSE(parseColor(bad, c)) << bad;

  RECT r;
  // Spaces around the commas are allowed, but there must be exactly four numbers and none may be
  // empty.
  EXPECT_TRUE(parseRect(L"1, 2,3 ,-4", r));
  EXPECT_EQ(1, r.left); EXPECT_EQ(-4, r.bottom);
  for (const wchar_t* bad : {L"1,2,3", L"1,2,3,4,5", L"1,2,x,4", L"", L"1,,3,4"}) EXPECT_FALSE(parseRect(bad, r)) << bad;

  SIZE s;
  EXPECT_TRUE(parseSize(L"640,400", s)); EXPECT_EQ(640, s.cx);
  EXPECT_FALSE(parseSize(L"640", s));
  int n = 7;
  EXPECT_FALSE(parseInt(L"12px", n)); EXPECT_EQ(7, n);  // no silent zero, output untouched
  // Numbers past the layout limit are refused, never wrapped (4294967297 used to become 1).
  for (const wchar_t* huge : {L"100001", L"-100001", L"4294967297", L"99999999999999999999"}) {
    EXPECT_FALSE(parseInt(huge, n)) << huge;
  }
  EXPECT_EQ(7, n);
  // The limit is inclusive: -100000 is accepted, while -100001 and 100001 are not.
  EXPECT_TRUE(parseInt(L"-100000", n)); EXPECT_EQ(-100000, n);
  // Rectangle parts go through the same integer limit, so one huge part refuses the whole
  // rectangle.
  EXPECT_FALSE(parseRect(L"0,0,4294967297,1", r));
  bool b = false;
  EXPECT_TRUE(parseBool(L"true", b)); EXPECT_TRUE(b);
  EXPECT_FALSE(parseBool(L"yes", b));
}

TEST(ImageDescriptor, ParsesKeysAndRejectsMistakes) {
  ImageDescriptor d;
  std::wstring error;
  // The file path keeps its backslash exactly as written. Source and corner are each parsed as
  // four numbers.
  ASSERT_TRUE(parseImageDescriptor(L"file='common\\btn_bg.png' source='0,0,20,28' corner='6,6,6,6'", d, error));
  EXPECT_EQ(L"common\\btn_bg.png", d.file);
  EXPECT_TRUE(d.hasSource); EXPECT_EQ(20, d.source.right);
  EXPECT_EQ(6, d.corner.bottom);
  // Text with no key= form is taken as a bare file name with no source rectangle.
  ASSERT_TRUE(parseImageDescriptor(L"logo.png", d, error));
  EXPECT_EQ(L"logo.png", d.file); EXPECT_FALSE(d.hasSource);
  // Double quotes work as well as single ones, and dest and mask set their own presence flags.
  ASSERT_TRUE(parseImageDescriptor(L"file=\"a.png\" dest='1,2,3,4' mask='#FFFF00FF'", d, error));
  EXPECT_TRUE(d.hasDest); EXPECT_TRUE(d.hasMask);

  // The list covers a short source, a corner that is not a number, an unknown key, an unclosed
  // quote, a source with no file and an unquoted value. It also covers negative corner and source
  // values and inverted source and dest rectangles.
  const wchar_t* bad[] = {L"file='a.png' source='0,0,20'", L"file='a.png' corner='x'", L"file='a.png' sauce='0,0,1,1'",
                          L"file='a.png", L"source='0,0,1,1'", L"file=a.png",
                          L"file='a.png' corner='-6,6,6,6'", L"file='a.png' source='-1,0,20,28'",
                          L"file='a.png' source='20,0,0,28'", L"file='a.png' dest='0,28,20,0'",
                          // only files of the skin: no drive, no root, no way up
                          L"C:\\Windows\\x.png", L"file='\\\\server\\x.png'", L"file='common/../../x.png'",
                          L"file='/x.png'"};
  // Every failure must leave a message in error, which is cleared first so an earlier message
  // cannot satisfy the check.
  for (const wchar_t* text : bad) {
    error.clear();
    EXPECT_FALSE(parseImageDescriptor(text, d, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(NineGrid, SplitsIntoNinePairs) {
  RECT src = {0, 0, 20, 28}, dst = {100, 50, 300, 98}, corner = {6, 6, 6, 6};
  // The parts run row by row from the top left, so index 0 is the top-left corner, 4 is the centre
  // and 8 is the bottom-right corner.
  std::vector<GridPart> parts = nineGrid(src, dst, corner, corner);
  ASSERT_EQ(9u, parts.size());
  EXPECT_EQ(0, parts[0].src.left); EXPECT_EQ(6, parts[0].src.right);
  EXPECT_EQ(100, parts[0].dst.left); EXPECT_EQ(106, parts[0].dst.right);  // corners keep their size
  EXPECT_EQ(106, parts[4].dst.left); EXPECT_EQ(294, parts[4].dst.right);  // the centre stretches
  // The last part starts 6 from the right edge on both sides: 20 - 6 = 14 in the source and 300 -
  // 6 = 294 in the destination.
  EXPECT_EQ(14, parts[8].src.left); EXPECT_EQ(294, parts[8].dst.left);

  RECT none = {0, 0, 0, 0};
  EXPECT_EQ(1u, nineGrid(src, dst, none, none).size());  // no corner: one stretched part
  RECT scaled = {12, 12, 12, 12};
  // The fourth argument gives the destination corners on their own. With 12 the centre starts at
  // 100 + 12 = 112, while the source corners stay 6.
  parts = nineGrid(src, dst, corner, scaled);
  EXPECT_EQ(112, parts[4].dst.left);  // destination corners follow the DPI scale
}

TEST(Markup, RunsForUnderlineAndColour) {
  // This gives five runs: "Read ", "Licence", " and ", "red" and the literal "<b>x</b>".
  std::vector<TextRun> runs = parseMarkup(L"Read <u #268fd6>Licence</u> and <c #FF0000>red</c><b>x</b>");
  ASSERT_EQ(5u, runs.size());
  EXPECT_EQ(L"Read ", runs[0].text); EXPECT_FALSE(runs[0].underline);
  EXPECT_EQ(L"Licence", runs[1].text); EXPECT_TRUE(runs[1].underline);
  EXPECT_TRUE(runs[1].hasColor); EXPECT_EQ(0xFF268FD6u, runs[1].color);
  EXPECT_FALSE(runs[2].hasColor);  // </u> pops the colour it pushed
  EXPECT_EQ(L"red", runs[3].text); EXPECT_EQ(0xFFFF0000u, runs[3].color);
  EXPECT_EQ(L"<b>x</b>", runs[4].text);  // unknown tags stay literal
  // A lone < with no known tag after it is kept as text.
  EXPECT_EQ(L"a < b", plainOfMarkup(L"a < b"));
  // \r and \n become a real CR LF, while an unknown escape such as \x is left as written.
  EXPECT_EQ(L"Line one\r\nLine two \\x", expandEscapes(L"Line one\\r\\nLine two \\x"));
}
