// Font faces of the installer's windows. The main window draws with the face of the font registered
// for the UI language; the boxes keep the faces of their layouts, except in a language written right
// to left, whose script only that registered font carries. UI thread only.
#pragma once
#include <string>

namespace fw {
class PaintManager;
}

namespace ui {

// The face of the model's font for the language ("Tahoma" when the language registers none).
std::wstring languageFontFace();

// A box: its fonts take the language's face when the box is laid out right to left.
void useLanguageFaceWhenMirrored(fw::PaintManager& box);

}  // namespace ui
