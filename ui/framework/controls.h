// Leaf controls: label, button, option (check box / radio), progress bar and combo box.
// The edit controls (real child windows) are in edit_control.h. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "ui/framework/control.h"

namespace fw {

class Label : public Control {
 public:
  Label() { mouse_ = false; }
  const wchar_t* className() const override { return L"Label"; }
};

// Clickable: "click" on release inside, or on Enter/Space while focused.
class Button : public Control {
 public:
  Button() { align_ = DT_CENTER; }
  const wchar_t* className() const override { return L"Button"; }
  bool isFocusable() const override { return enabled_ && mouse_; }
  void activate() override;
  void paint(HDC dc, const RECT& clip) override;
};

// Check box, or radio button when "group" is set (options of a group deselect each other).
class Option : public Button {
 public:
  Option() { align_ = DT_LEFT; }
  const wchar_t* className() const override { return L"Option"; }
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;
  bool isSelected() const { return selected_; }
  bool isRadio() const { return !group_.empty(); }
  // Changes the state; sends "selectchanged" when it changed and `notify` is set.
  void setSelected(bool selected, bool notify = true);
  void activate() override;
  void paint(HDC dc, const RECT& clip) override;

 private:
  bool selected_ = false;
  std::wstring group_;
  ImageDescriptor selectedImage_, selectedHotImage_;
  DWORD selectedTextColor_ = 0;
};

// Horizontal (or vertical) bar: the foreground image/colour covers value/(max-min).
class Progress : public Control {
 public:
  Progress() { mouse_ = false; align_ = DT_CENTER; }
  const wchar_t* className() const override { return L"Progress"; }
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;
  int value() const { return value_; }
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  void setValue(int value);
  void paint(HDC dc, const RECT& clip) override;

 private:
  int min_ = 0, max_ = 100, value_ = 0;
  bool horizontal_ = true;
  ImageDescriptor foreImage_;
  DWORD foreColor_ = 0xFF268FD6;
};

// Drop-down list drawn by the framework; the list opens as a popup menu. Items carry user data.
class Combo : public Control {
 public:
  Combo() { textPadding_ = RECT{6, 0, 20, 0}; }
  const wchar_t* className() const override { return L"Combo"; }
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;
  bool isFocusable() const override { return enabled_; }
  int addItem(const std::wstring& text, const std::wstring& userData);
  int itemCount() const { return static_cast<int>(items_.size()); }
  int currentSelection() const { return selected_; }
  std::wstring itemUserData(int index) const;
  std::wstring itemText(int index) const;
  // Selects an item; sends "itemselect" when it changed and `notify` is set.
  bool selectItem(int index, bool notify = true);
  std::wstring text() const override { return itemText(selected_); }
  void activate() override;
  void paint(HDC dc, const RECT& clip) override;

 private:
  struct Item { std::wstring text, userData; };
  std::vector<Item> items_;
  int selected_ = -1;
};

}  // namespace fw
