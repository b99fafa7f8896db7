// PNG decoding through GDI+ into premultiplied bitmaps, and colour masks.
#include <gtest/gtest.h>

#include "resources/skin_files.h"
#include "tests/support/skinned_windows.h"
#include "ui/framework/image_cache.h"

namespace {
// Reads one pixel straight from the DIB section's bits, indexing rows as y * width; this works
// because each 32-bit row holds exactly width DWORDs with no padding, and the top byte is alpha.
DWORD pixelAt(const fw::Image& image, int x, int y) {
  DIBSECTION section;
  GetObjectW(image.bitmap, sizeof(section), &section);
  return static_cast<const DWORD*>(section.dsBm.bmBits)[y * image.width + x];
}
}  // namespace

TEST(Images, DecodesSkinPngsAndAppliesMasks) {
  ASSERT_TRUE(testing_support::loadBuiltSkin());
  std::string bytes;
  ASSERT_TRUE(resources::readSkinFile(L"common/checkbox.png", bytes));
  std::unique_ptr<fw::Image> image = fw::decodeImage(bytes);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(64, image->width);
  EXPECT_EQ(16, image->height);
  EXPECT_EQ(0xFFFFFFFFu, pixelAt(*image, 8, 8));  // inside the white, unchecked box
  EXPECT_EQ(0u, pixelAt(*image, 0, 0) >> 24);      // transparent corner
  // Masking with white turns every pixel of exactly that colour into zero, which clears its colour
  // channels as well as its alpha, as a premultiplied bitmap needs.
  fw::applyMask(*image, 0xFFFFFFFF);
  EXPECT_EQ(0u, pixelAt(*image, 8, 8));

  // Bytes that are not an image, and no bytes at all, give a null image rather than an empty one.
  EXPECT_EQ(nullptr, fw::decodeImage("not an image"));
  EXPECT_EQ(nullptr, fw::decodeImage(std::string()));

  fw::ImageCache cache;
  EXPECT_NE(nullptr, cache.get(L"common\\close.png"));  // either separator
  EXPECT_EQ(nullptr, cache.get(L"no/such.png"));
  const fw::Image* masked = cache.get(L"common/checkbox.png", true, 0xFFFFFFFF);
  ASSERT_NE(nullptr, masked);
  // A masked request is cached apart from the plain one, so masking never alters the image other
  // callers get.
  EXPECT_NE(masked, cache.get(L"common/checkbox.png"));  // cached apart from the plain image
  resources::clearSkinFiles();
}
