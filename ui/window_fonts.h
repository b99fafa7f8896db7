// Font faces of the installer's windows: every window and box draws with the face of the font registered
// for the UI language (the layouts name the CJK face, which only the CJK languages register; any
// other face would be one the system substitutes, without the characters the texts need). UI thread
// only.
#pragma once
#include <string>

namespace fw {
class PaintManager;
}

namespace ui {

// The face of the model's font for the language ("Tahoma" when the language registers none).
std::wstring languageFontFace();

// A box: its fonts take the language's face, sizes and styles kept.
void useLanguageFace(fw::PaintManager& box);

}  // namespace ui
