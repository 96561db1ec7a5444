// What a widget tells the layout about its size: minimum, preferred and flexible width and
// height. Text and Image answer from their content; a LayoutElement overrides them (its values of
// -1 mean "not set"); layout groups answer from their children.
#pragma once

#include <array>

#include "engine/core/object.h"

namespace engine {

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float GetMinWidth() const { return -1; }
  virtual float GetPreferredWidth() const { return -1; }
  virtual float GetFlexibleWidth() const { return -1; }
  virtual float GetMinHeight() const { return -1; }
  virtual float GetPreferredHeight() const { return -1; }
  virtual float GetFlexibleHeight() const { return -1; }
  // Among the elements of one object, the highest priority that sets a value (>= 0) wins.
  virtual int GetLayoutPriority() const { return 0; }
};

class LayoutElement : public Component, public ILayoutElement {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  int layoutPriority = 1;

  void OnEnable() override;
  void OnDisable() override;

  float GetMinWidth() const override { return minWidth; }
  float GetPreferredWidth() const override { return preferredWidth; }
  float GetFlexibleWidth() const override { return flexibleWidth; }
  float GetMinHeight() const override { return minHeight; }
  float GetPreferredHeight() const override { return preferredHeight; }
  float GetFlexibleHeight() const override { return flexibleHeight; }
  int GetLayoutPriority() const override { return layoutPriority; }

  // The layout notices edits of the fields by comparing with the last values it used.
  using Values = std::array<float, 8>;
  Values Snapshot() const;
  Values lastUsed{};

 private:
  friend class LayoutRebuilder;
  int watchSlot_ = -1;
};

}  // namespace engine
