// XML layout loading with pugixml, a fixed tag -> class table and located error reports.
//
// A layout from the "skin" folder is input from anyone who can write beside the executable: it must
// load without a single problem and within the limits, else it is treated as absent (one log line)
// and the embedded copy is built instead. The embedded copy is built leniently: each problem is
// logged with file and line and skipped. Nothing reaches the paint manager until the whole layout
// has been built.
#include "ui/framework/layout_loader.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "common/log.h"
#include "common/text.h"
#include "pugixml.hpp"
#include "ui/framework/skin_source.h"
#include "ui/framework/skin_limits.h"
#include "ui/framework/attributes.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/framework/image_descriptor.h"
#include "ui/framework/paint_manager.h"

namespace fw {
namespace {

namespace limits = fw::limits;

template <class T>
Control* make() { return new T; }

// Lookup is linear and takes the first match; "Text" builds a Label and "CheckBox" builds an
// Option.
const struct { const wchar_t* tag; Control* (*create)(); } kFactory[] = {
    {L"Control", make<Control>},
    {L"Container", make<Container>},
    {L"VerticalLayout", make<VerticalLayout>},
    {L"HorizontalLayout", make<HorizontalLayout>},
    {L"TabLayout", make<TabLayout>},
    {L"Label", make<Label>},
    {L"Text", make<Label>},
    {L"Button", make<Button>},
    {L"Option", make<Option>},
    {L"CheckBox", make<Option>},
    {L"Edit", make<Edit>},
    {L"RichEdit", make<RichEdit>},
    {L"Progress", make<Progress>},
    {L"Combo", make<Combo>},
};

// Line numbers of one file's offsets (newline positions found once).
class LineIndex {
 public:
  explicit LineIndex(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') newlines_.push_back(i);
    }
  }
  int lineOf(ptrdiff_t offset) const {
    if (offset < 0) return 0;
    auto it = std::lower_bound(newlines_.begin(), newlines_.end(), static_cast<size_t>(offset));
    return static_cast<int>(it - newlines_.begin()) + 1;
  }

 private:
  std::vector<size_t> newlines_;
};

// Element count and deepest element nesting below `top` (its children are level 1), walked without
// recursion so that a deep document cannot exhaust the stack.
void measure(const pugi::xml_node& top, int& elements, int& depth) {
  elements = 0;
  depth = 0;
  int level = 0;
  pugi::xml_node node = top;
  // The walk goes down to a first child when there is one; otherwise it climbs until a sibling
  // exists and moves there. It stops when the climb reaches `top`.
  while (node) {
    if (node.type() == pugi::node_element) {
      ++elements;
      depth = std::max(depth, level);
    }
    if (node.first_child()) {
      node = node.first_child();
      ++level;
      continue;
    }
    while (node && node != top && !node.next_sibling()) {
      node = node.parent();
      --level;
    }
    if (!node || node == top) break;
    node = node.next_sibling();
  }
}

// One Loader serves a layout together with all of its includes. controls_ counts the controls
// built across files, errors_ counts logged problems plus ignored overrides, and settings_ holds
// deferred changes to the manager.
class Loader {
 public:
  Loader(const std::wstring& folder, PaintManager* manager) : folder_(folder), manager_(manager) {}

  LayoutResult loadFile(const std::wstring& file, int includeDepth, int level) {
    std::string bytes;
    // The override is tried strictly. If it fails, the settings and controls it added, including
    // those of its includes, are rolled back to the marks, so the embedded copy starts from the
    // same state.
    if (skinSource().readOverride(folder_ + file, bytes)) {
      size_t settingsMark = settings_.size();
      int controlsMark = controls_;
      Attempt strict(true);
      Control* root = loadText(bytes, file, includeDepth, level, strict);
      // A strict attempt with any problem is dropped even if it produced a root.
      if (root && strict.errors == 0) return LayoutResult{root, errors_};
      delete root;
      settings_.resize(settingsMark);
      controls_ = controlsMark;
      // An ignored override counts as one error; the strict attempt's own problems are not added
      // to errors_.
      ++errors_;
      VLOG("fw::loadLayout", L"skin file %s ignored, the embedded copy is used: %s", file.c_str(),
           strict.firstProblem.c_str());
    }
    // When neither copy exists, the missing file is logged, counted and gives a null root.
    if (!skinSource().readEmbedded(folder_ + file, bytes)) {
      Attempt lenient(false);
      error(lenient, file, 0, L"layout file not found");
      return LayoutResult{nullptr, errors_};
    }
    Attempt lenient(false);
    // An included file gets its own attempt inside loadFile: its override is tried strictly and
    // its embedded copy leniently, whichever kind of attempt included it.
    return LayoutResult{loadText(bytes, file, includeDepth, level, lenient), errors_};
  }

  LayoutResult loadTextOnly(const std::string& xml, const std::wstring& file) {
    Attempt lenient(false);
    return LayoutResult{loadText(xml, file, 0, 0, lenient), errors_};
  }

  // The Window attributes and fonts of a layout that loaded, applied in document order.
  void applySettings() {
    if (!manager_) return;
    // loadLayout and loadLayoutFromText call this only after a root was built, so a failed load
    // leaves the manager unchanged.
    for (auto& apply : settings_) apply(*manager_);
  }

 private:
  // One attempt at one file: strict attempts stop at the first problem and log nothing themselves.
  struct Attempt {
    explicit Attempt(bool isStrict) : strict(isStrict) {}
    bool strict;
    int errors = 0;
    std::wstring firstProblem;
  };

  struct Source {
    std::wstring file;
    LineIndex lines;
    Attempt& attempt;
    int includeDepth;
  };

  // A strict attempt keeps only its first problem and neither logs nor adds to errors_; a lenient
  // one logs each problem and counts it.
  void error(Attempt& attempt, const std::wstring& file, int line, const std::wstring& message) {
    ++attempt.errors;
    if (attempt.strict) {
      if (attempt.firstProblem.empty()) attempt.firstProblem = file + L"(" + common::decimal(line) + L"): " + message;
      return;
    }
    ++errors_;
    VLOG("fw::loadLayout", L"%s(%d): %s", file.c_str(), line, message.c_str());
  }
  void error(Source& src, const pugi::xml_node& node, const std::wstring& message) {
    error(src.attempt, src.file, src.lines.lineOf(node.offset_debug()), message);
  }
  // Only strict attempts stop early; lenient ones skip the bad part and go on.
  static bool stopped(const Source& src) { return src.attempt.strict && src.attempt.errors > 0; }

  static std::wstring wide(const char* s) { return common::fromUtf8(s); }

  Control* loadText(const std::string& xml, const std::wstring& file, int includeDepth, int level, Attempt& attempt) {
    if (xml.size() > limits::kMaxLayoutBytes) {
      error(attempt, file, 0, L"layout of " + common::decimal(xml.size()) + L" bytes (at most " +
                                  common::decimal(limits::kMaxLayoutBytes) + L")");
      return nullptr;
    }
    // Every value is converted from UTF-8; bytes that are not UTF-8 would become empty values.
    if (!xml.empty() && common::fromUtf8(xml).empty()) {
      error(attempt, file, 0, L"not UTF-8 text");
      return nullptr;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    Source src{file, LineIndex(xml), attempt, includeDepth};
    if (!parsed) {
      error(attempt, file, src.lines.lineOf(parsed.offset), L"XML error: " + common::fromUtf8(parsed.description()));
      return nullptr;
    }
    pugi::xml_node top = doc.document_element();
    int elements = 0, depth = 0;
    // The document node is measured, so the top element is level 1 and counts toward the depth.
    // `level` is the nesting at the include site and controls_ holds the controls already built,
    // so included files share the limits of the whole layout. Every element counts, including Font
    // and hint elements.
    measure(doc, elements, depth);
    if (level + depth > limits::kMaxLayoutDepth || controls_ + elements > limits::kMaxLayoutControls) {
      error(attempt, file, 0, L"layout of " + common::decimal(elements) + L" elements nested " +
                                  common::decimal(level + depth) + L" deep (at most " +
                                  common::decimal(limits::kMaxLayoutControls) + L" controls, " +
                                  common::decimal(limits::kMaxLayoutDepth) + L" levels)");
      return nullptr;
    }
    Control* root = nullptr;
    // Under a Window top, attributes and Font children become settings, hint elements are skipped,
    // and one child becomes the root at level + 1.
    if (std::string(top.name()) == "Window") {
      applyWindow(src, top);
      for (pugi::xml_node child = top.first_child(); child && !stopped(src); child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        std::string tag = child.name();
        if (tag == "Font") { applyFont(src, child); continue; }
        if (tag == "Default" || tag == "Image" || tag == "Style") continue;  // skin hints without effect here
        Control* c = build(src, child, level + 1);
        if (!c) continue;
        if (root) {
          // Only the first control is kept; each later one is built, reported and deleted.
          error(src, child, L"a window has one root control; extra element ignored");
          delete c;
        } else {
          root = c;
        }
      }
    } else {
      root = build(src, top, level);
    }
    // In a strict attempt that has already stopped, the first problem is already recorded, so
    // nothing is added.
    if (!root && !stopped(src)) error(src, top, L"layout without a root control");
    return root;
  }

  void applyWindow(Source& src, const pugi::xml_node& node) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      std::string n = a.name();
      std::wstring v = wide(a.value());
      bool ok = true;
      SIZE size = {0, 0};
      RECT rect = {0, 0, 0, 0};
      if (n == "size" || n == "mininfo") {
        ok = parseSize(v, size) && size.cx >= 0 && size.cy >= 0;
        // Values are captured by copy, and the manager changes only when applySettings runs.
        if (ok) settings_.push_back([n, size](PaintManager& m) { (n == "size" ? m.initSize : m.minSize) = size; });
      } else if (n == "caption") {
        ok = parseRect(v, rect);
        if (ok) settings_.push_back([rect](PaintManager& m) { m.caption = rect; });
      } else if (n == "roundcorner") {
        ok = parseSize(v, size) && size.cx >= 0 && size.cy >= 0;
        if (ok) settings_.push_back([size](PaintManager& m) { m.roundCorner = size; });
      } else if (n == "layeredimage" || n == "layeredEnlargeimage") {
        ImageDescriptor d;
        std::wstring problem;
        // The descriptor is parsed only to validate it; the manager receives the raw text `v`.
        ok = v.size() <= limits::kMaxAttributeChars && parseImageDescriptor(v, d, problem);
        if (ok) {
          settings_.push_back([n, v](PaintManager& m) {
            (n == "layeredimage" ? m.layeredImage : m.layeredEnlargeImage) = v;
          });
        }
      } else if (n == "sizebox" || n == "showshadow" || n == "bktrans") {
      } else {
        error(src, node, L"unknown Window attribute '" + wide(a.name()) + L"'");
        // The continue skips the "bad value" report below, so an unknown name gives a single
        // error.
        continue;
      }
      if (!ok) error(src, node, L"bad value '" + v.substr(0, 64) + L"' of Window attribute '" + wide(a.name()) + L"'");
    }
  }

  void applyFont(Source& src, const pugi::xml_node& node) {
    // A Font with neither "id" nor "default" adds nothing; one with both is registered both ways.
    // Values that pass their checks are used even when another attribute was reported.
    int id = -1, size = 12;
    bool bold = false, italic = false, underline = false, isDefault = false;
    std::wstring face;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      std::string n = a.name();
      std::wstring v = wide(a.value());
      bool ok = true;
      if (n == "id") ok = parseInt(v, id) && id >= 0 && id < 1000;
      else if (n == "name") { face = v; ok = face.size() < LF_FACESIZE; }
      else if (n == "size") ok = parseInt(v, size) && size > 0 && size < 200;
      else if (n == "bold") ok = parseBool(v, bold);
      else if (n == "italic") ok = parseBool(v, italic);
      else if (n == "underline") ok = parseBool(v, underline);
      else if (n == "default") ok = parseBool(v, isDefault);
      else ok = false;
      if (!ok) error(src, node, L"bad Font attribute " + wide(a.name()) + L"='" + v.substr(0, 64) + L"'");
    }
    if (isDefault) {
      settings_.push_back([=](PaintManager& m) { m.setDefaultFont(face, size, bold, underline, italic); });
    }
    if (id >= 0) settings_.push_back([=](PaintManager& m) { m.addFont(id, face, size, bold, underline, italic); });
  }

  Control* build(Source& src, const pugi::xml_node& node, int level) {
    std::wstring tag = wide(node.name());
    // This is checked before the control is created, so each element is also checked against the
    // running totals.
    if (level > limits::kMaxLayoutDepth || controls_ >= limits::kMaxLayoutControls) {
      error(src, node, L"layout nested too deeply or with too many controls");
      return nullptr;
    }
    // An Include element stands for the root of the file it names.
    if (tag == L"Include") return include(src, node, level);
    Control* control = createControl(tag);
    if (!control) {
      error(src, node, L"unknown element <" + tag + L">");
      return nullptr;
    }
    ++controls_;
    // In a lenient attempt a bad attribute is reported and the control is kept with the remaining
    // attributes applied.
    for (pugi::xml_attribute a = node.first_attribute(); a && !stopped(src); a = a.next_attribute()) {
      std::wstring value = wide(a.value());
      if (value.size() > limits::kMaxAttributeChars || !control->setAttribute(wide(a.name()), value)) {
        error(src, node,
              L"<" + tag + L"> attribute " + wide(a.name()) + L"='" + value.substr(0, 64) + L"' is unknown or malformed");
      }
    }
    Container* container = dynamic_cast<Container*>(control);
    for (pugi::xml_node child = node.first_child(); child && !stopped(src); child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      if (!container) {
        error(src, child, L"<" + tag + L"> cannot hold child elements");
        continue;
      }
      // Children are added in document order; children that give no control are skipped.
      if (Control* c = build(src, child, level + 1)) container->add(c);
    }
    return control;
  }

  Control* include(Source& src, const pugi::xml_node& node, int level) {
    std::wstring file = wide(node.attribute("source").value());
    // src.includeDepth counts only Include nesting, while `level` carries the element depth into
    // the included file.
    if (file.empty() || src.includeDepth >= limits::kMaxIncludeDepth) {
      error(src, node, file.empty() ? L"Include without source" : L"Include nested too deeply");
      return nullptr;
    }
    if (!isSkinRelativePath(file)) {
      error(src, node, L"Include of a file outside the skin: " + file);
      return nullptr;
    }
    // The name is read relative to folder_, and the included root sits at the Include element's
    // level.
    LayoutResult r = loadFile(file, src.includeDepth + 1, level);
    if (!r.root) error(src, node, L"Include of " + file + L" gave no control");
    return r.root;
  }

  std::wstring folder_;
  PaintManager* manager_;
  std::vector<std::function<void(PaintManager&)>> settings_;
  int controls_ = 0;
  int errors_ = 0;
};

}  // namespace

Control* createControl(const std::wstring& tag) {
  for (const auto& entry : kFactory) {
    // Unknown tags give null; a created control is returned as a new object.
    if (tag == entry.tag) return entry.create();
  }
  return nullptr;
}

LayoutResult loadLayout(const std::wstring& skinFolder, const std::wstring& file, PaintManager* manager) {
  std::wstring folder = skinFolder;
  // A folder without a trailing slash gets a '/', so "skin" and "main.xml" are read as
  // "skin/main.xml"; an empty folder leaves names unchanged.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'/';
  Loader loader(folder, manager);
  LayoutResult r = loader.loadFile(file, 0, 0);
  if (r.root) loader.applySettings();
  return r;
}

LayoutResult loadLayoutFromText(const std::string& xml, const std::wstring& file, PaintManager* manager) {
  // There is no folder, so any Include in `xml` is read through skinSource by its name alone.
  Loader loader(L"", manager);
  LayoutResult r = loader.loadTextOnly(xml, file);
  if (r.root) loader.applySettings();
  return r;
}

}  // namespace fw
