// The font row chosen for a user-interface language: its row code and the font file to register.
// Plain value; any thread.
#pragma once
#include <string>

struct FontInfo {
  std::wstring code;      // row code; also the language block read from the customer document
  std::wstring fileName;  // font file in the fonts archive; empty when the system font serves
};
