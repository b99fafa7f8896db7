// XML layout loading with pugixml, a fixed tag -> class table and located error reports.
#include "ui/framework/layout_loader.h"

#include "common/log.h"
#include "common/text.h"
#include "pugixml.hpp"
#include "resources/skin_files.h"
#include "ui/framework/attributes.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/framework/image_descriptor.h"
#include "ui/framework/paint_manager.h"

namespace fw {
namespace {

template <class T>
Control* make() { return new T; }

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

const int kMaxIncludeDepth = 4;

class Loader {
 public:
  Loader(const std::wstring& folder, PaintManager* manager) : folder_(folder), manager_(manager) {}

  LayoutResult loadFile(const std::wstring& file, int depth) {
    std::string bytes;
    if (!resources::readSkinFile(folder_ + file, bytes)) {
      error(file, 0, L"layout file not found");
      return LayoutResult{nullptr, errors_};
    }
    return loadText(bytes, file, depth);
  }

  LayoutResult loadText(const std::string& xml, const std::wstring& file, int depth) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
      error(file, lineOf(xml, static_cast<size_t>(parsed.offset)),
            L"XML error: " + common::fromUtf8(parsed.description()));
      return LayoutResult{nullptr, errors_};
    }
    Source src{file, &xml};
    pugi::xml_node top = doc.document_element();
    Control* root = nullptr;
    if (std::string(top.name()) == "Window") {
      applyWindow(src, top);
      for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        std::string tag = child.name();
        if (tag == "Font") { applyFont(src, child); continue; }
        if (tag == "Default" || tag == "Image" || tag == "Style") continue;  // skin hints without effect here
        Control* c = build(src, child, depth);
        if (!c) continue;
        if (root) {
          error(file, line(src, child), L"a window has one root control; extra element ignored");
          delete c;
        } else {
          root = c;
        }
      }
    } else {
      root = build(src, top, depth);
    }
    return LayoutResult{root, errors_};
  }

 private:
  struct Source {
    std::wstring file;
    const std::string* text;
  };

  static int lineOf(const std::string& text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') ++line;
    }
    return line;
  }

  int line(const Source& src, const pugi::xml_node& node) const {
    ptrdiff_t offset = node.offset_debug();
    return offset < 0 ? 0 : lineOf(*src.text, static_cast<size_t>(offset));
  }

  void error(const std::wstring& file, int line, const std::wstring& message) {
    ++errors_;
    VLOG("fw::loadLayout", L"%s(%d): %s", file.c_str(), line, message.c_str());
  }

  static std::wstring wide(const char* s) { return common::fromUtf8(s); }

  void applyWindow(const Source& src, const pugi::xml_node& node) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      std::string n = a.name();
      std::wstring v = wide(a.value());
      bool ok = true;
      SIZE size = {0, 0};
      RECT rect = {0, 0, 0, 0};
      if (n == "size") { ok = parseSize(v, size); if (ok && manager_) manager_->initSize = size; }
      else if (n == "mininfo") { ok = parseSize(v, size); if (ok && manager_) manager_->minSize = size; }
      else if (n == "caption") { ok = parseRect(v, rect); if (ok && manager_) manager_->caption = rect; }
      else if (n == "roundcorner") { ok = parseSize(v, size); if (ok && manager_) manager_->roundCorner = size; }
      else if (n == "layeredimage" || n == "layeredEnlargeimage") {
        ImageDescriptor d;
        std::wstring problem;
        ok = parseImageDescriptor(v, d, problem);
        if (ok && manager_) (n == "layeredimage" ? manager_->layeredImage : manager_->layeredEnlargeImage) = v;
      }
      else if (n == "sizebox" || n == "showshadow" || n == "bktrans") {}
      else { error(src.file, line(src, node), L"unknown Window attribute '" + wide(a.name()) + L"'"); continue; }
      if (!ok) error(src.file, line(src, node), L"bad value '" + v + L"' of Window attribute '" + wide(a.name()) + L"'");
    }
  }

  void applyFont(const Source& src, const pugi::xml_node& node) {
    int id = -1, size = 12;
    bool bold = false, italic = false, underline = false, isDefault = false;
    std::wstring face;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      std::string n = a.name();
      std::wstring v = wide(a.value());
      bool ok = true;
      if (n == "id") ok = parseInt(v, id);
      else if (n == "name") face = v;
      else if (n == "size") ok = parseInt(v, size) && size > 0 && size < 200;
      else if (n == "bold") ok = parseBool(v, bold);
      else if (n == "italic") ok = parseBool(v, italic);
      else if (n == "underline") ok = parseBool(v, underline);
      else if (n == "default") ok = parseBool(v, isDefault);
      else ok = false;
      if (!ok) error(src.file, line(src, node), L"bad Font attribute " + wide(a.name()) + L"='" + v + L"'");
    }
    if (!manager_) return;
    if (isDefault) manager_->setDefaultFont(face, size, bold, underline, italic);
    if (id >= 0) manager_->addFont(id, face, size, bold, underline, italic);
  }

  Control* build(const Source& src, const pugi::xml_node& node, int depth) {
    std::wstring tag = wide(node.name());
    if (tag == L"Include") return include(src, node, depth);
    Control* control = createControl(tag);
    if (!control) {
      error(src.file, line(src, node), L"unknown element <" + tag + L">");
      return nullptr;
    }
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      if (!control->setAttribute(wide(a.name()), wide(a.value()))) {
        error(src.file, line(src, node),
              L"<" + tag + L"> attribute " + wide(a.name()) + L"='" + wide(a.value()) + L"' is unknown or malformed");
      }
    }
    Container* container = dynamic_cast<Container*>(control);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      if (!container) {
        error(src.file, line(src, child), L"<" + tag + L"> cannot hold child elements");
        continue;
      }
      if (Control* c = build(src, child, depth)) container->add(c);
    }
    return control;
  }

  Control* include(const Source& src, const pugi::xml_node& node, int depth) {
    std::wstring file = wide(node.attribute("source").value());
    if (file.empty() || depth >= kMaxIncludeDepth) {
      error(src.file, line(src, node), file.empty() ? L"Include without source" : L"Include nested too deeply");
      return nullptr;
    }
    LayoutResult r = loadFile(file, depth + 1);
    return r.root;
  }

  std::wstring folder_;
  PaintManager* manager_;
  int errors_ = 0;
};

}  // namespace

Control* createControl(const std::wstring& tag) {
  for (const auto& entry : kFactory) {
    if (tag == entry.tag) return entry.create();
  }
  return nullptr;
}

LayoutResult loadLayout(const std::wstring& skinFolder, const std::wstring& file, PaintManager* manager) {
  std::wstring folder = skinFolder;
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'/';
  Loader loader(folder, manager);
  return loader.loadFile(file, 0);
}

LayoutResult loadLayoutFromText(const std::string& xml, const std::wstring& file, PaintManager* manager) {
  Loader loader(L"", manager);
  return loader.loadText(xml, file, 0);
}

}  // namespace fw
