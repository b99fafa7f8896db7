// Prints the start-up cost of the private font: the registration from the fonts archive in memory
// (decoding the font's block and AddFontMemResourceEx) for the two fonts a language can ask for,
// against decoding the whole archive. Figures only; nothing is asserted.
// usage: bench_fonts [FONTS_ARCHIVE]   (default: <build>\fonts\fonts.7z beside <build>\tests)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/text.h"
#include "resources/archive_extract.h"
#include "resources/font_setup.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace {
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

const int kRuns = 21;
}  // namespace

int main(int argc, char** argv) {
  std::wstring path = argc > 1 ? common::fromAnsi(argv[1]) : std::wstring();
  if (path.empty()) {
    std::wstring dir = utility::ufile::moduleDir();  // <build>\tests\ .
    dir.pop_back();
    path = dir.substr(0, dir.find_last_of(L'\\')) + L"\\fonts\\fonts.7z";
  }
  const std::string archive = testing_support::readFileBytes(path);
  if (archive.empty()) {
    std::printf("no fonts archive at %ls\n", path.c_str());
    return 1;
  }
  const unsigned size = static_cast<unsigned>(archive.size());
  std::vector<double> whole;
  for (int run = 0; run < kRuns; ++run) {
    const double start = testing_support::nowMs();
    resources::extractArchiveToMemory(archive.data(), size, [](const std::wstring&, const unsigned char*, size_t) {});
    whole.push_back(testing_support::nowMs() - start);
  }
  const double wholeMs = median(whole);
  std::printf("fonts archive: %u bytes; decoding all of it: %.2f ms (median of %d)\n", size, wholeMs, kRuns);
  for (const wchar_t* name : {L"NotoSans-Regular.otf", L"Roboto-Regular.otf"}) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
      const double start = testing_support::nowMs();
      common::ScopedFontResource font = resources::registerFontFromArchive(archive.data(), size, name);
      times.push_back(testing_support::nowMs() - start);
      if (!font) {
        std::printf("%ls: not registered\n", name);
        return 1;
      }
    }
    const double ms = median(times);
    std::printf("%-22ls registered from memory: %.2f ms, %.2f of decoding the whole archive\n", name, ms,
                wholeMs > 0 ? ms / wholeMs : 0.0);
  }
  return 0;
}
