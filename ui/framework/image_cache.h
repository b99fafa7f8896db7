// Decoded skin images (PNG and other GDI+ formats) as premultiplied 32-bit DIB sections, cached by
// file name; read through the installed fw::SkinSource only. UI thread only.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>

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

class ImageCache {
 public:
  // The image of `file` (skin path), decoded on first use; null (logged once) when missing or bad.
  // An override in the "skin" folder that does not decode is ignored for the embedded copy.
  // With `mask` (0xAARRGGBB, alpha ignored), pixels of that colour become transparent.
  const Image* get(const std::wstring& file, bool hasMask = false, DWORD mask = 0);
  void clear() { images_.clear(); }

 private:
  std::map<std::wstring, std::unique_ptr<Image>> images_;
};

// GDI+ start-up for the process (first call starts it; kept until exit).
void ensureGdiplus();

}  // namespace fw
