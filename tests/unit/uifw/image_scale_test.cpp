// Images at the window's DPI: the copy of the nearest scale at or above the DPI's is taken and only
// then resampled; a draw at 200 % copies the 2x image pixel for pixel; right to left, only images that
// point a direction are mirrored, and every image's place inside its control is.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/drawing_surface.h"
#include "tests/support/memory_skin.h"
#include "tests/support/png_bytes.h"
#include "ui/framework/display_mode.h"
#include "ui/framework/image_cache.h"
#include "ui/framework/image_descriptor.h"
#include "ui/framework/paint_manager.h"

using testing_support::DrawingSurface;
using testing_support::InstalledSource;
using testing_support::MemorySkin;
using testing_support::pngOf;

namespace {

const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
const uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

std::string solid(int side, uint32_t colour) { return pngOf(side, side, std::vector<uint32_t>(side * side, colour)); }

fw::ImageDescriptor descriptor(const wchar_t* text) {
  fw::ImageDescriptor d;
  std::wstring error;
  EXPECT_TRUE(fw::parseImageDescriptor(text, d, error)) << error;
  return d;
}

}  // namespace

TEST(ImageScale, EachDpiTakesTheNearestCopyAtOrAboveAndResamplesOnlyThen) {
  MemorySkin skin;
  skin.embedded[L"dot.png"] = solid(4, kRed);
  skin.embedded[L"dot@1.5x.png"] = solid(6, kGreen);
  skin.embedded[L"dot@2x.png"] = solid(8, kBlue);
  skin.embedded[L"plain.png"] = solid(4, kRed);  // a skin image without its larger copies
  InstalledSource installed(&skin);
  struct Case {
    const wchar_t* file;
    int dpi;
    uint32_t colour;
    int side;
  } cases[] = {
      {L"dot.png", 96, kRed, 4},   {L"dot.png", 120, kGreen, 5}, {L"dot.png", 144, kGreen, 6},
      {L"dot.png", 168, kBlue, 7}, {L"dot.png", 192, kBlue, 8},  {L"dot.png", 240, kBlue, 10},
      {L"plain.png", 192, kRed, 8},
  };
  fw::ImageCache cache;
  for (const Case& c : cases) {
    const fw::Image* image = cache.get(c.file, false, 0, c.dpi);
    ASSERT_NE(nullptr, image) << c.dpi;
    EXPECT_EQ(c.side, image->width) << c.file << " " << c.dpi;
    EXPECT_EQ(c.side, image->height) << c.file << " " << c.dpi;
    std::vector<uint32_t> pixels = fw::imagePixels(*image);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(c.colour, pixels[pixels.size() / 2]) << c.file << " " << c.dpi;
  }
  // A copy in the "skin" folder replaces the image at every scale, even where only its 1x exists.
  skin.overrides[L"dot.png"] = solid(4, kYellow);
  fw::ImageCache fresh;
  const fw::Image* replaced = fresh.get(L"dot.png", false, 0, 192);
  ASSERT_NE(nullptr, replaced);
  EXPECT_EQ(8, replaced->width);
  EXPECT_EQ(kYellow, fw::imagePixels(*replaced)[0]);
}

TEST(ImageScale, DrawAt200PercentCopiesThe2xImagePixelForPixel) {
  // Two 4-pixel cells at 1x (grey, blue); the 2x copy's first cell is a one-pixel checkerboard that no
  // enlargement of the 1x image could give.
  std::vector<uint32_t> small(8 * 4, 0xFF808080);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) small[y * 8 + x] = kBlue;
  std::vector<uint32_t> large(16 * 8, kBlue);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) large[y * 16 + x] = (x + y) % 2 ? kBlack : kWhite;
  MemorySkin skin;
  skin.embedded[L"cells.png"] = pngOf(8, 4, small);
  skin.embedded[L"cells@2x.png"] = pngOf(16, 8, large);
  InstalledSource installed(&skin);
  fw::PaintManager manager;
  manager.init(nullptr, nullptr);
  manager.setDpi(192);
  DrawingSurface canvas(16, 8);
  manager.drawImage(canvas.dc(), RECT{0, 0, 8, 8}, descriptor(L"file='cells.png' source='0,0,4,4'"));
  manager.drawImage(canvas.dc(), RECT{8, 0, 16, 8}, descriptor(L"file='cells.png' source='4,0,8,4'"));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ((x + y) % 2 ? kBlack : kWhite, (canvas.at(x, y) | 0xFF000000)) << x << "," << y;
    for (int x = 8; x < 16; ++x) ASSERT_EQ(kBlue, (canvas.at(x, y) | 0xFF000000)) << x << "," << y;
  }
}

TEST(ImageScale, RightToLeftMirrorsOnlyImagesThatPointADirection) {
  // Left half red, right half blue: a picture with a direction.
  std::vector<uint32_t> arrow(8 * 4, kRed);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) arrow[y * 8 + x] = kBlue;
  MemorySkin skin;
  skin.embedded[L"arrow.png"] = pngOf(8, 4, arrow);
  InstalledSource installed(&skin);
  struct Case {
    bool rightToLeft;
    const wchar_t* image;
    uint32_t left, right;  // colours at the left and right end of what is drawn
    int from, to;          // where it is drawn in the 16-pixel control
  } cases[] = {
      {false, L"file='arrow.png' dest='0,0,8,4'", kRed, kBlue, 0, 8},
      {true, L"file='arrow.png' dest='0,0,8,4' rtlmirror='true'", kBlue, kRed, 8, 16},  // an arrow turns
      {true, L"file='arrow.png' dest='0,0,8,4'", kRed, kBlue, 8, 16},                   // a logo does not
      {false, L"file='arrow.png' dest='0,0,8,4' rtlmirror='true'", kRed, kBlue, 0, 8},
  };
  for (const Case& c : cases) {
    fw::setRightToLeftMode(c.rightToLeft);
    fw::PaintManager manager;
    manager.init(nullptr, nullptr);
    manager.setDpi(96);
    DrawingSurface canvas(16, 4);
    manager.drawImage(canvas.dc(), RECT{0, 0, 16, 4}, descriptor(c.image));
    EXPECT_EQ(c.left, (canvas.at(c.from, 1) | 0xFF000000)) << c.image << " rtl " << c.rightToLeft;
    EXPECT_EQ(c.right, (canvas.at(c.to - 1, 1) | 0xFF000000)) << c.image << " rtl " << c.rightToLeft;
    EXPECT_EQ(kWhite, (canvas.at(c.from == 0 ? 12 : 3, 1) | 0xFF000000)) << c.image << " rtl " << c.rightToLeft;
  }
  fw::setRightToLeftMode(false);
}
