// Builds a control tree from an XML layout of the skin. The layout is parsed and validated once:
// every unknown element, unknown attribute or malformed value is logged with file and line and
// skipped. UI thread only.
#pragma once
#include <string>

namespace fw {

class Control;
class PaintManager;

struct LayoutResult {
  Control* root = nullptr;  // owned by the caller (or handed to the paint manager)
  int errors = 0;           // number of problems logged
};

// Creates a control for a layout tag from the fixed factory table; null for an unknown tag.
Control* createControl(const std::wstring& tag);

// Loads `file` (a skin path; `skinFolder` is prefixed when not empty). "Window" attributes and "Font"
// entries are applied to `manager` when it is given.
LayoutResult loadLayout(const std::wstring& skinFolder, const std::wstring& file, PaintManager* manager);

// Same from text already in memory (`file` only names it in log lines).
LayoutResult loadLayoutFromText(const std::string& xml, const std::wstring& file, PaintManager* manager);

}  // namespace fw
