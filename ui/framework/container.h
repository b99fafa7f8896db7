// Containers: a control with children. Vertical and horizontal layouts stack their children,
// a tab layout shows one child at a time. UI thread only.
#pragma once
#include <vector>

#include "ui/framework/control.h"

namespace fw {

class Container : public Control {
 public:
  ~Container() override;
  const wchar_t* className() const override { return L"Container"; }
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;

  bool add(Control* child);                 // takes ownership
  bool addAt(Control* child, int index);    // index clamped to [0, count]
  // Removes `child` from the tree; it is deleted after the current message.
  bool remove(Control* child);
  int count() const { return static_cast<int>(children_.size()); }
  Control* childAt(int index) const;
  int indexOf(const Control* child) const;
  // Whether `child` is shown by this container (a tab layout shows only its selected page).
  virtual bool isChildShown(const Control* child) const;

  void layout(const RECT& rect) override;
  void paint(HDC dc, const RECT& clip) override;
  Control* hitTest(POINT pt) override;
  void attach(PaintManager* manager) override;
  Control* findByName(const std::wstring& name) override;
  void forEach(void (*fn)(Control*, void*), void* context) override;

 protected:
  virtual void layoutChildren(const RECT& inner);
  void placeFloat(Control* child, const RECT& inner);
  // A child's rectangle, computed for left to right, as placed in this window's direction.
  RECT placed(const RECT& r) const;
  // `inner` minus the child's padding: where a child that fills its container goes.
  RECT filling(const Control* child, const RECT& inner) const;
  // The row layout shared by the vertical and horizontal containers.
  void layoutInLine(const RECT& inner, bool vertical);
  RECT innerRect(const RECT& rect) const;

  std::vector<Control*> children_;
  RECT inset_ = {0, 0, 0, 0};
  int childPadding_ = 0;
  UINT childAlign_ = DT_LEFT;     // horizontal alignment of a row that does not fill its width
  UINT childVAlign_ = DT_TOP;     // vertical alignment of a column that does not fill its height
};

class VerticalLayout : public Container {
 public:
  const wchar_t* className() const override { return L"VerticalLayout"; }
 protected:
  void layoutChildren(const RECT& inner) override;
};

class HorizontalLayout : public Container {
 public:
  const wchar_t* className() const override { return L"HorizontalLayout"; }
 protected:
  void layoutChildren(const RECT& inner) override;
};

class TabLayout : public Container {
 public:
  const wchar_t* className() const override { return L"TabLayout"; }
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;
  int currentSelection() const { return selected_; }
  bool selectItem(int index);
  bool isChildShown(const Control* child) const override;
 protected:
  void layoutChildren(const RECT& inner) override;
  int selected_ = 0;
};

}  // namespace fw
