// PNG decoding through GDI+ (a system DLL), converted once into premultiplied DIB sections.
#include "ui/framework/image_cache.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <cstring>
#include <cwchar>

#include "common/log.h"
#include "resources/skin_files.h"

namespace fw {

Image::~Image() {
  if (bitmap) DeleteObject(bitmap);
}

void ensureGdiplus() {
  static ULONG_PTR token = 0;
  if (token) return;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
}

std::unique_ptr<Image> decodeImage(const std::string& bytes) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  if (bytes.empty()) return nullptr;
  ensureGdiplus();
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  if (!stream) return nullptr;
  GpBitmap* gp = nullptr;
  std::unique_ptr<Image> image;
  if (GdipCreateBitmapFromStream(stream, &gp) == Ok && gp) {
    UINT w = 0, h = 0;
    GdipGetImageWidth(gp, &w);
    GdipGetImageHeight(gp, &h);
    BitmapData data;
    GpRect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
    if (w && h && w < 16384 && h < 16384 &&
        GdipBitmapLockBits(gp, &all, ImageLockModeRead, PixelFormat32bppPARGB, &data) == Ok) {
      BITMAPINFO bi = {};
      bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
      bi.bmiHeader.biWidth = static_cast<LONG>(w);
      bi.bmiHeader.biHeight = -static_cast<LONG>(h);
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (dib) {
        for (UINT y = 0; y < h; ++y) {
          std::memcpy(static_cast<BYTE*>(bits) + y * w * 4, static_cast<BYTE*>(data.Scan0) + y * data.Stride, w * 4);
        }
        image.reset(new Image);
        image->bitmap = dib;
        image->width = static_cast<int>(w);
        image->height = static_cast<int>(h);
      }
      GdipBitmapUnlockBits(gp, &data);
    }
    GdipDisposeImage(gp);
  }
  stream->Release();
  return image;
}

void applyMask(Image& image, DWORD mask) {
  DIBSECTION section;
  if (!GetObjectW(image.bitmap, sizeof(section), &section) || !section.dsBm.bmBits) return;
  auto* pixels = static_cast<DWORD*>(section.dsBm.bmBits);
  const DWORD rgb = mask & 0x00FFFFFF;
  for (int i = 0; i < image.width * image.height; ++i) {
    // Only opaque pixels can match: premultiplied colour equals the plain colour there.
    if ((pixels[i] >> 24) == 0xFF && (pixels[i] & 0x00FFFFFF) == rgb) pixels[i] = 0;
  }
}

const Image* ImageCache::get(const std::wstring& file, bool hasMask, DWORD mask) {
  wchar_t suffix[16] = L"";
  if (hasMask) swprintf(suffix, 16, L"|%06lX", static_cast<unsigned long>(mask & 0x00FFFFFF));
  const std::wstring key = file + suffix;
  auto it = images_.find(key);
  if (it != images_.end()) return it->second.get();
  std::string bytes;
  std::unique_ptr<Image> image;
  if (resources::readSkinFile(file, bytes)) image = decodeImage(bytes);
  if (!image) VLOG("fw::ImageCache::get", L"image %s missing or not decodable", file.c_str());
  if (image && hasMask) applyMask(*image, mask);
  const Image* result = image.get();
  images_[key] = std::move(image);
  return result;
}

}  // namespace fw
