// PNG decoding through GDI+ (a system DLL), converted once into premultiplied DIB sections.
#include "ui/framework/image_cache.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <cstring>

#include "common/log.h"
#include "common/text.h"
#include "ui/framework/image_pixels.h"
#include "ui/framework/image_scales.h"
#include "ui/framework/skin_source.h"
#include "ui/framework/skin_limits.h"

namespace fw {

Image::~Image() {
  // Each Image owns its bitmap, and destroying the Image deletes it.
  if (bitmap) DeleteObject(bitmap);
}

namespace {

// Width and height from a PNG's header (signature, then the IHDR chunk), read before the decoder
// sees the bytes: the decoder would allocate the whole bitmap first.
bool pngHeaderSize(const std::string& bytes, unsigned long long& width, unsigned long long& height) {
  // A PNG starts with this 8-byte signature and then the IHDR chunk: a 4-byte length, the type at
  // offset 12, and the big-endian width and height at offsets 16 and 20. That is why at least 24
  // bytes are needed.
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return false;
  }
  auto be32 = [&bytes](size_t at) {
    // The four bytes are read big-endian, so each side is at most 2^32-1.
    unsigned long long v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  width = be32(16);
  height = be32(20);
  return true;
}

bool withinImageLimits(unsigned long long w, unsigned long long h) {
  namespace limits = fw::limits;
  // Zero sides are rejected, and each side is bounded before the product is formed. Both sides are
  // below 2^32, so w * h fits in 64 bits.
  return w && h && w <= static_cast<unsigned long long>(limits::kMaxImageSide) &&
         h <= static_cast<unsigned long long>(limits::kMaxImageSide) &&
         w * h <= static_cast<unsigned long long>(limits::kMaxImagePixels);
}

std::wstring sizeText(unsigned long long w, unsigned long long h) {
  return L"image of " + common::decimal(w) + L"x" + common::decimal(h) + L" pixels";
}

}  // namespace

void ensureGdiplus() {
  // A token of zero means GDI+ has not been started yet; it is never shut down here.
  static ULONG_PTR token = 0;
  if (token) return;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
}

std::unique_ptr<Image> decodeImage(const std::string& bytes, std::wstring* problem) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  namespace limits = fw::limits;
  std::wstring ignored;
  // The local string lets every path write a reason whether or not the caller asked for one. The
  // generic reason set first is what remains when the stream or the decoder fails, and it is
  // cleared only when an image is made.
  std::wstring& why = problem ? *problem : ignored;
  why = L"not a decodable image";
  if (bytes.empty()) return nullptr;
  if (bytes.size() > limits::kMaxImageFileBytes) {
    why = L"image file of " + common::decimal(bytes.size()) + L" bytes";
    return nullptr;
  }
  // Skin images are PNG files; no other decoder of the system is offered these bytes.
  unsigned long long headerWidth = 0, headerHeight = 0;
  if (!pngHeaderSize(bytes, headerWidth, headerHeight)) {
    why = L"not a PNG image";
    return nullptr;
  }
  if (!withinImageLimits(headerWidth, headerHeight)) {
    why = sizeText(headerWidth, headerHeight);
    return nullptr;
  }
  ensureGdiplus();
  // The memory stream reads `bytes` as it is, and it is released at the end on every path after it
  // was created.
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
    // The decoder's idea of the size must agree with the limits too.
    bool sizeOk = withinImageLimits(w, h);
    if (!sizeOk) why = sizeText(w, h);
    // Asking for PixelFormat32bppPARGB makes GDI+ convert the pixels to premultiplied BGRA. Rows
    // are copied one at a time because Stride can be larger than w * 4.
    if (sizeOk && GdipBitmapLockBits(gp, &all, ImageLockModeRead, PixelFormat32bppPARGB, &data) == Ok) {
      std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
      for (UINT y = 0; y < h; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * w], static_cast<BYTE*>(data.Scan0) + y * data.Stride, w * 4);
      }
      GdipBitmapUnlockBits(gp, &data);
      // imageFromPixels copies the pixels into a new top-down DIB section.
      image = imageFromPixels(pixels, static_cast<int>(w), static_cast<int>(h));
      if (image) why.clear();
    }
    GdipDisposeImage(gp);
  }
  stream->Release();
  return image;
}

void applyMask(Image& image, DWORD mask) {
  DIBSECTION section;
  // Anything that is not a DIB section with its own bits is left unchanged.
  if (!GetObjectW(image.bitmap, sizeof(section), &section) || !section.dsBm.bmBits) return;
  auto* pixels = static_cast<DWORD*>(section.dsBm.bmBits);
  // For example, a mask of 0xFFFF00FF gives rgb 0xFF00FF, and an opaque pixel 0xFFFF00FF becomes
  // 0, which is fully transparent in premultiplied form.
  const DWORD rgb = mask & 0x00FFFFFF;
  for (int i = 0; i < image.width * image.height; ++i) {
    // Only opaque pixels can match: premultiplied colour equals the plain colour there.
    if ((pixels[i] >> 24) == 0xFF && (pixels[i] & 0x00FFFFFF) == rgb) pixels[i] = 0;
  }
}

std::vector<uint32_t> imagePixels(const Image& image) {
  DIBSECTION section;
  if (!GetObjectW(image.bitmap, sizeof(section), &section) || !section.dsBm.bmBits) return {};
  const auto* first = static_cast<const uint32_t*>(section.dsBm.bmBits);
  // Rows of a 32-bit DIB carry no padding, so width * height consecutive values are the whole
  // image.
  return std::vector<uint32_t>(first, first + static_cast<size_t>(image.width) * image.height);
}

std::unique_ptr<Image> imageFromPixels(const std::vector<uint32_t>& pixels, int width, int height) {
  // A size that does not match the pixel count gives null rather than a partly filled bitmap.
  if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * height) return nullptr;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, matching the row order of `pixels`; the zeroed
  // header leaves the compression at BI_RGB.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return nullptr;
  std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
  std::unique_ptr<Image> image(new Image);
  image->bitmap = dib;
  image->width = width;
  image->height = height;
  return image;
}

std::unique_ptr<Image> ImageCache::loadCopy(const std::wstring& file, int dpi, int& scale) {
  const ImageScaleOrder order = imageScaleOrder(dpi);
  std::string bytes;
  std::wstring problem;
  // The first pass tries every scale of the override copy, best first. An override that does not
  // decode is logged and the next scale is tried, and only then are the embedded copies tried.
  for (int candidate : order.scales) {
    const std::wstring name = imageVariantName(file, candidate);
    if (!skinSource().readOverride(name, bytes)) continue;
    if (std::unique_ptr<Image> image = decodeImage(bytes, &problem)) {
      scale = candidate;
      return image;
    }
    VLOG("fw::ImageCache::get", L"skin file %s ignored, the embedded copy is used: %s", name.c_str(),
         problem.c_str());
  }
  // Failures of the embedded copies are not logged here; get logs once when nothing decoded.
  for (int candidate : order.scales) {
    if (!skinSource().readEmbedded(imageVariantName(file, candidate), bytes)) continue;
    if (std::unique_ptr<Image> image = decodeImage(bytes, &problem)) {
      scale = candidate;
      return image;
    }
  }
  return nullptr;
}

const Image* ImageCache::get(const std::wstring& file, bool hasMask, DWORD mask, int dpi, bool mirrored) {
  // The no-mask value 0x1000000 lies outside the 24-bit range of any masked colour, so "no mask"
  // and a black mask get different keys.
  const std::wstring key = file + L"|" + common::hex(hasMask ? mask & 0x00FFFFFF : 0x1000000ul, 6) + L"|" +
                           common::decimal(dpi) + (mirrored ? L"|1" : L"|0");
  auto it = images_.find(key);
  // A null result is stored too, so a missing or bad file is read and logged only once per key.
  if (it != images_.end()) return it->second.get();
  int scale = 100;
  std::unique_ptr<Image> image = loadCopy(file, dpi, scale);
  if (!image) VLOG("fw::ImageCache::get", L"image %s missing or not decodable", file.c_str());
  if (image && hasMask) applyMask(*image, mask);
  // Masked first: the mask names exact colours, which resampling blends.
  const int width = image ? pixelsAtDpi(image->width, scale, dpi) : 0;
  const int height = image ? pixelsAtDpi(image->height, scale, dpi) : 0;
  const bool resample = image && (width != image->width || height != image->height);
  if (resample || (image && mirrored)) {
    std::vector<uint32_t> pixels = imagePixels(*image);
    if (resample) pixels = resamplePixels(pixels, image->width, image->height, width, height);
    // Mirroring uses the target size, which equals the loaded size when no resampling took place.
    if (mirrored) pixels = mirrorPixels(pixels, width, height);
    // If resampling or mirroring returns no pixels, imageFromPixels gives null, and the null is
    // cached.
    image = imageFromPixels(pixels, width, height);
  }
  // Map nodes do not move, so the pointer stays valid until clear() or the destruction of the
  // cache.
  const Image* result = image.get();
  images_[key] = std::move(image);
  return result;
}

}  // namespace fw
