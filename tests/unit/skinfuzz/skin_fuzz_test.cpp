// Fuzz test of every skin loader: variants of the real skin files (fixed seed) go through the code the
// installer runs: a window created from a layout in the "skin" folder, image descriptors drawn, PNG
// images decoded and cached, the text table and a string bundle loaded. Each must end without a
// crash, keep using the embedded copy when the variant is refused, and give back every GDI and USER
// object. Figures are printed per loader.
//
//   unit_skinfuzz.exe                     the suite's run (a few thousand variants per loader)
//   unit_skinfuzz.exe --fuzz-variants=N   N variants per loader, for a longer local run
//   unit_skinfuzz.exe --fuzz-seed=S       another fixed seed
//   unit_skinfuzz.exe --fuzz-trace        names each variant and keeps it in %TEMP%\skinfuzz_current.bin
// A failing variant is kept in %TEMP%\skinfuzz_failed_variant.bin.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "resources/skin_files.h"
#include "resources/string_bundle.h"
#include "resources/text_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "tests/unit/skinfuzz/skin_mutator.h"
#include "ui/framework/control.h"
#include "ui/framework/image_cache.h"
#include "ui/framework/image_descriptor.h"
#include "ui/framework/layout_loader.h"
#include "ui/framework/paint_manager.h"
#include "ui/framework/window_base.h"

namespace {

int g_variants = 2000;
bool g_trace = false;  // --fuzz-trace: each variant is kept before it is loaded
uint32_t g_seed = 20261212;

struct Handles {
  DWORD gdi = 0, user = 0, kernel = 0;
  bool operator==(const Handles& o) const { return gdi == o.gdi && user == o.user && kernel == o.kernel; }
};

// Wine answers GetGuiResources with 0. Its GDI handles are a 16-bit table index plus a check value
// that may be left 0, so the live GDI objects are the indexes that GetObjectType recognises.
DWORD gdiObjectsByIndex() {
  DWORD live = 0;
  for (UINT_PTR index = 1; index < 0x10000; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
  }
  return live;
}

BOOL CALLBACK countWindow(HWND hwnd, LPARAM counter) {
  ++*reinterpret_cast<DWORD*>(counter);
  EnumChildWindows(hwnd, countWindow, counter);
  return TRUE;
}

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Where a variant is kept for a look after the run: the temporary folder.
std::wstring keptVariantPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

Handles handleCounts() {
  Handles h;
  if (underWine()) {
    h.gdi = gdiObjectsByIndex();
    EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&h.user));  // windows only
  } else {
    h.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    h.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  }
  GetProcessHandleCount(GetCurrentProcess(), &h.kernel);
  return h;
}

// Deletes itself once its window is gone, as the installer's windows do.
class FuzzWindow : public fw::WindowBase {
 public:
  explicit FuzzWindow(std::wstring file) : file_(std::move(file)) {}

 protected:
  const wchar_t* windowClassName() const override { return L"skinfuzz_window"; }
  std::wstring skinFile() const override { return file_; }
  void onFinalMessage(HWND) override { delete this; }

 private:
  std::wstring file_;
};

// Draws a window's whole client area into a memory bitmap: layout and every image it names.
void printClient(HWND hwnd) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 600);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

struct Original {
  std::wstring name;  // skin path
  std::string bytes;
};

class SkinFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::loadBuiltSkin());
    resources::setResourceFolder(skin_.path());
    for (const wchar_t* sub : {L"common", L"language"}) CreateDirectoryW(skin_.file(sub).c_str(), nullptr);
  }
  void TearDown() override {
    resources::setResourceFolder(L"");
    resources::clearSkinFiles();
    resources::clearTextTable();
  }

  Original embedded(const std::wstring& name) {
    Original o{name, std::string()};
    EXPECT_TRUE(resources::readEmbeddedSkinFile(name, o.bytes)) << common::toUtf8(name);
    return o;
  }

  std::wstring overridePath(const std::wstring& name) {
    std::wstring path = skin_.file(name);
    for (wchar_t& c : path) if (c == L'/') c = L'\\';
    return path;
  }
  void writeOverride(const std::wstring& name, const std::string& bytes) {
    ASSERT_TRUE(testing_support::writeFileBytes(overridePath(name), bytes));
  }

  // Runs `load` on each variant (warm-up with the originals first, so that caches and the system's
  // own first-use objects are in place before the handles are counted); prints the figures.
  void fuzz(const char* loader, const std::vector<Original>& originals,
            const std::function<bool(const Original&, const std::string&)>& load) {
    for (const Original& o : originals) load(o, o.bytes);
    Handles before = handleCounts();
    auto start = std::chrono::steady_clock::now();
    int accepted = pass(loader, originals, load);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Handles after = handleCounts();
    std::printf("[ figures  ] %-16s variants %6d  accepted as is %6d  seconds %6.2f  (%5.2f ms each)  "
                "GDI %lu->%lu  USER %lu->%lu\n",
                loader, g_variants, accepted, seconds, seconds * 1000.0 / g_variants, before.gdi, after.gdi,
                before.user, after.user);
    std::fflush(stdout);
    if (before == after || ::testing::Test::HasFailure()) return;
    // More objects than before: either the system's first use of something (a control library's
    // process-wide objects, made once) or a leak. The same variants again tell them apart: a leak grows
    // again, a one-time object does not.
    pass(loader, originals, load);
    Handles again = handleCounts();
    std::printf("[ figures  ] %-16s same variants again: GDI %lu->%lu  USER %lu->%lu\n", loader, after.gdi,
                again.gdi, after.user, again.user);
    EXPECT_TRUE(after == again) << loader << ": handles leaked";
  }

  // One pass over the seeded variants; the number accepted as they stand.
  int pass(const char* loader, const std::vector<Original>& originals,
           const std::function<bool(const Original&, const std::string&)>& load) {
    skinfuzz::Mutator mutator(g_seed);
    int accepted = 0;
    for (int i = 0; i < g_variants; ++i) {
      const Original& o = originals[mutator.below(originals.size())];
      std::string variant = mutator.mutate(o.bytes);
      if (g_trace) {
        testing_support::writeFileBytes(keptVariantPath(L"skinfuzz_current.bin"), variant);
        std::printf("[ trace    ] %s variant %d of %s\n", loader, i, common::toUtf8(o.name).c_str());
        std::fflush(stdout);
      }
      Handles ahead = g_trace ? handleCounts() : Handles();
      if (load(o, variant)) ++accepted;
      if (g_trace) {
        Handles behind = handleCounts();
        if (!(ahead == behind)) {
          std::printf("[ handles  ] %s variant %d: GDI %lu->%lu USER %lu->%lu\n", loader, i, ahead.gdi, behind.gdi,
                      ahead.user, behind.user);
        }
      }
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << loader << ": variant " << i << " of " << common::toUtf8(o.name) << " failed";
        testing_support::writeFileBytes(keptVariantPath(L"skinfuzz_failed_variant.bin"), variant);
        break;
      }
    }
    return accepted;
  }

  testing_support::TempDir skin_;
};

std::vector<std::wstring> imageDescriptorsOf(const std::string& layout) {
  std::vector<std::wstring> out;
  for (const char* key : {"image=\"", "Enlargeimage=\""}) {
    for (size_t at = layout.find(key); at != std::string::npos; at = layout.find(key, at + 1)) {
      size_t from = at + std::strlen(key), to = layout.find('"', from);
      if (to != std::string::npos) out.push_back(common::fromUtf8(layout.substr(from, to - from)));
    }
  }
  return out;
}

}  // namespace

TEST(SkinFuzzCounts, SeeObjectsComeAndGo) {
  Handles before = handleCounts();
  HBRUSH brushes[10];
  for (HBRUSH& b : brushes) b = CreateSolidBrush(RGB(1, 2, 3));
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  Handles during = handleCounts();
  DestroyWindow(window);
  for (HBRUSH b : brushes) DeleteObject(b);
  Handles after = handleCounts();
  std::printf("[ counts   ] GDI %lu -> %lu -> %lu, USER %lu -> %lu -> %lu\n", before.gdi, during.gdi, after.gdi,
              before.user, during.user, after.user);
  EXPECT_EQ(before.gdi + 10, during.gdi);
  EXPECT_LT(before.user, during.user);
  EXPECT_TRUE(before == after);
}

TEST_F(SkinFuzz, LayoutsFromTheSkinFolder) {
  std::vector<Original> layouts;
  for (const wchar_t* name : {L"mainframe.xml", L"downloaderbox.xml", L"downloaderrorbox.xml", L"installbox.xml",
                              L"protocolwnd.xml", L"common/xml_messagebox.xml", L"common/xml_messagebox_noicon.xml"}) {
    layouts.push_back(embedded(name));
  }
  // Every original once as a real, painted window: native controls (the rich edit's library and its
  // process-wide objects) are loaded before the objects are counted.
  for (const Original& o : layouts) {
    auto* window = new FuzzWindow(o.name);
    HWND hwnd = window->create(nullptr, nullptr, WS_POPUP, 0);
    ASSERT_NE(nullptr, hwnd);
    printClient(hwnd);
    DestroyWindow(hwnd);
  }
  fuzz("layout", layouts, [this](const Original& o, const std::string& variant) {
    testing_support::LogCapture log;
    const size_t kind = variant.size() % 6;  // the same variant always takes the same path
    if (kind == 5) {
      // The variant as the embedded copy itself, no override: built leniently (more odd values get
      // through to layout and painting), or no window at all when nothing can be built.
      DeleteFileW(overridePath(o.name).c_str());
      resources::storeSkinFile(o.name, variant);
      auto* window = new FuzzWindow(o.name);
      HWND hwnd = window->create(nullptr, nullptr, WS_POPUP, 0);
      bool built = hwnd != nullptr;
      if (hwnd) {
        printClient(hwnd);
        DestroyWindow(hwnd);  // the window deletes itself
      } else {
        delete window;  // a window that was never created still belongs to its caller
      }
      resources::storeSkinFile(o.name, o.bytes);
      return built;
    }
    writeOverride(o.name, variant);
    if (kind != 0) {  // the loader the windows use, without a window
      fw::PaintManager manager;
      fw::LayoutResult r = fw::loadLayout(L"", o.name, &manager);
      EXPECT_NE(nullptr, r.root);  // the embedded copy is always there
      delete r.root;
      return log.countOf(L" ignored, the embedded copy is used") == 0;
    }
    auto* window = new FuzzWindow(o.name);
    HWND hwnd = window->create(nullptr, nullptr, WS_POPUP, 0);
    // The window exists, from the variant or from the embedded copy.
    EXPECT_NE(nullptr, hwnd);
    if (!hwnd) {
      delete window;
      return false;
    }
    EXPECT_NE(nullptr, window->paintManager().root());
    printClient(hwnd);
    // One line per ignored file (an include of another broken override adds its own).
    EXPECT_LE(log.countOf(L"skin file " + o.name + L" ignored, the embedded copy is used"), 1u);
    bool accepted = log.countOf(L" ignored, the embedded copy is used") == 0;
    DestroyWindow(hwnd);  // the window deletes itself
    return accepted;
  });
}

TEST_F(SkinFuzz, ImageDescriptorsDrawn) {
  std::vector<Original> descriptors;
  for (const wchar_t* name : {L"mainframe.xml", L"downloaderbox.xml", L"common/xml_messagebox.xml"}) {
    for (const std::wstring& d : imageDescriptorsOf(embedded(name).bytes)) {
      descriptors.push_back(Original{d, common::toUtf8(d)});
    }
  }
  ASSERT_FALSE(descriptors.empty());
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
  HGDIOBJ old = SelectObject(dc, bitmap);
  {
    fw::PaintManager manager;
    fuzz("image descriptor", descriptors, [&](const Original&, const std::string& variant) {
      fw::ImageDescriptor d;
      std::wstring error;
      testing_support::LogCapture log;
      if (!fw::parseImageDescriptor(common::fromUtf8(variant), d, error)) {
        EXPECT_FALSE(error.empty());
        return false;
      }
      RECT rect = {10, 10, 210, 110};
      manager.drawImage(dc, rect, d);
      fw::nineGrid(d.source, rect, d.corner, d.corner);
      return true;
    });
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(SkinFuzz, PngImagesDecodedAndCached) {
  std::vector<Original> images;
  for (const wchar_t* name : {L"common/msg_noice48.png", L"common/btn_bg.png", L"logo.png", L"progress_fg.png"}) {
    images.push_back(embedded(name));
  }
  fuzz("png image", images, [this](const Original& o, const std::string& variant) {
    testing_support::LogCapture log;
    std::wstring problem;
    std::unique_ptr<fw::Image> image = fw::decodeImage(variant, &problem);
    if (image) {
      fw::applyMask(*image, 0xFFFF00FF);
    } else {
      EXPECT_FALSE(problem.empty());
    }
    writeOverride(o.name, variant);
    fw::ImageCache cache;
    EXPECT_NE(nullptr, cache.get(o.name));  // the variant, or the embedded copy
    return image != nullptr;
  });
}

TEST_F(SkinFuzz, TextTableFromTheSkinFolder) {
  std::vector<Original> tables{embedded(L"multi_language.tsv")};
  fuzz("text table", tables, [this](const Original& o, const std::string& variant) {
    testing_support::LogCapture log;
    std::map<std::wstring, std::wstring> parsed;
    resources::parseTextTable(variant, L"en_US", parsed);
    writeOverride(o.name, variant);
    resources::clearTextTable();
    EXPECT_TRUE(resources::loadTextTable(o.name));
    std::wstring out;
    resources::text(L"MsgBox_error", out);
    return log.countOf(L" ignored") == 0;
  });
}

TEST_F(SkinFuzz, StringBundlesFromTheSkinFolder) {
  std::vector<Original> bundles{embedded(L"language/downloader_en.xml"), embedded(L"language/downloader_ar.xml")};
  fuzz("string bundle", bundles, [this](const Original& o, const std::string& variant) {
    testing_support::LogCapture log;
    std::map<std::wstring, std::wstring> strings;
    resources::loadLanguageBundle(common::fromUtf8(variant), strings);
    writeOverride(o.name, variant);
    std::string bytes;
    EXPECT_TRUE(resources::readLanguageBundle(o.name, bytes));
    EXPECT_TRUE(resources::loadLanguageBundle(common::fromUtf8(bytes), strings));
    return bytes == variant;
  });
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--fuzz-variants=", 16) == 0) g_variants = std::atoi(argv[i] + 16);
    if (std::strcmp(argv[i], "--fuzz-trace") == 0) g_trace = true;
    if (std::strncmp(argv[i], "--fuzz-seed=", 12) == 0) g_seed = static_cast<uint32_t>(std::strtoul(argv[i] + 12, nullptr, 10));
  }
  if (g_variants < 1) g_variants = 1;
  testing_support::preferUnmanagedWineWindows();
  return RUN_ALL_TESTS();
}
