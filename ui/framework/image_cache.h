// Decoded skin images (PNG) as premultiplied 32-bit DIB sections, cached by file name, DPI and
// direction: the copy of the image made for the nearest scale at or above the DPI's, resampled to the
// DPI and mirrored when asked; read through the installed fw::SkinSource only. UI thread only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fw {

struct Image {
  HBITMAP bitmap = nullptr;  // 32-bit premultiplied BGRA, top-down
  int width = 0;
  int height = 0;
  ~Image();
};

// Decodes image bytes with GDI+; null when they are not an image or exceed the size limits (file
// bytes, side, pixel count), with the reason in `problem` when given.
std::unique_ptr<Image> decodeImage(const std::string& bytes, std::wstring* problem = nullptr);
// Makes every pixel of colour `mask` (RGB) transparent; the bitmap must be one of decodeImage's.
void applyMask(Image& image, DWORD mask);
// The pixels of an image of decodeImage's (premultiplied BGRA, top-down), and an image made of such.
std::vector<uint32_t> imagePixels(const Image& image);
std::unique_ptr<Image> imageFromPixels(const std::vector<uint32_t>& pixels, int width, int height);

class ImageCache {
 public:
  // The image of `file` (skin path) for drawing at `dpi`, made on first use; null (logged once) when
  // missing or bad. Copies in the "skin" folder come before the embedded ones (any scale of an
  // override before the embedded copies); one that does not decode is ignored. With `mask`
  // (0xAARRGGBB, alpha ignored), pixels of that colour become transparent; `mirrored` flips it left
  // to right. The result measures the 1x image's size scaled by dpi/96.
  const Image* get(const std::wstring& file, bool hasMask = false, DWORD mask = 0, int dpi = 96,
                   bool mirrored = false);
  void clear() { images_.clear(); }

 private:
  // The nearest copy of `file` at or above the scale of `dpi`, and its scale in percent.
  std::unique_ptr<Image> loadCopy(const std::wstring& file, int dpi, int& scale);

  std::map<std::wstring, std::unique_ptr<Image>> images_;
};

// GDI+ start-up for the process (first call starts it; kept until exit).
void ensureGdiplus();

}  // namespace fw
