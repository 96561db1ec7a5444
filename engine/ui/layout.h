// Automatic layout: groups that place their children in a row, a column or a grid, a fitter that
// sizes a rectangle to its content, and the rebuild that runs them.
//
// A rebuild runs in four passes, as the sizes depend on each other: widths are gathered from the
// deepest groups up, then set from the top down; then the same for heights (a wrapped text's
// height depends on the width it was given). It runs before the canvases are drawn or ray-tested
// whenever something it depends on changed: a rectangle's size, a text, a LayoutElement's values,
// or the set of active children of a group. `LayoutRebuilder::ForceRebuildLayoutImmediate` runs
// it at once for code that reads sizes right after changing content.
//
//   auto& list = content.AddComponent<VerticalLayoutGroup>();
//   list.spacing = 8;
//   list.childForceExpandHeight = false;
//   auto& fit = content.AddComponent<ContentSizeFitter>();
//   fit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
//
// Sections: RectOffset and TextAnchor, LayoutUtility, LayoutGroup and its three kinds,
// ContentSizeFitter, LayoutRebuilder.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"

namespace engine {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// ---------------------------------------------------------------------------------------------
// LayoutUtility: the combined size of every layout element on an object.

namespace LayoutUtility {
LayoutSizes GetSizes(const RectTransform& rt, int axis);  // min, preferred (never below min), flexible
float GetMinSize(const RectTransform& rt, int axis);
float GetPreferredSize(const RectTransform& rt, int axis);  // never below the minimum
float GetFlexibleSize(const RectTransform& rt, int axis);
inline float GetMinWidth(const RectTransform& rt) { return GetMinSize(rt, 0); }
inline float GetMinHeight(const RectTransform& rt) { return GetMinSize(rt, 1); }
inline float GetPreferredWidth(const RectTransform& rt) { return GetPreferredSize(rt, 0); }
inline float GetPreferredHeight(const RectTransform& rt) { return GetPreferredSize(rt, 1); }
inline float GetFlexibleWidth(const RectTransform& rt) { return GetFlexibleSize(rt, 0); }
inline float GetFlexibleHeight(const RectTransform& rt) { return GetFlexibleSize(rt, 1); }
}  // namespace LayoutUtility

// Components that set rectangle sizes during a rebuild.
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  // Self controllers (the fitter) size their own rectangle before groups place children.
  virtual bool isSelfController() const { return false; }
  // True when the inputs the last rebuild used have changed (children shown or hidden).
  virtual bool InputsChanged() { return false; }
};

// ---------------------------------------------------------------------------------------------
// LayoutGroup

class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  void OnEnable() override;
  void OnDisable() override;

  float GetMinWidth() const override { return totalMin_[0]; }
  float GetPreferredWidth() const override { return totalPreferred_[0]; }
  float GetFlexibleWidth() const override { return totalFlexible_[0]; }
  float GetMinHeight() const override { return totalMin_[1]; }
  float GetPreferredHeight() const override { return totalPreferred_[1]; }
  float GetFlexibleHeight() const override { return totalFlexible_[1]; }

  void CalculateLayoutInputHorizontal() override;
  bool InputsChanged() override;

  RectTransform& rectTransform() { return RectTransform::Ensure(gameObject()); }
  // Active children that take part (LayoutElement.ignoreLayout excludes one).
  const std::vector<RectTransform*>& rectChildren() const { return children_; }

 protected:
  void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding);
  float GetAlignmentOnAxis(int axis) const;
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos);
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  float totalMin(int axis) const { return totalMin_[axis]; }
  float totalPreferred(int axis) const { return totalPreferred_[axis]; }
  float totalFlexible(int axis) const { return totalFlexible_[axis]; }

 private:
  void GatherChildren(std::vector<RectTransform*>& out) const;
  std::vector<RectTransform*> children_;
  Vector2 totalMin_{0, 0}, totalPreferred_{0, 0}, totalFlexible_{0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool reverseArrangement = false;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand, float& min,
                     float& preferred, float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

// ---------------------------------------------------------------------------------------------
// ContentSizeFitter: sizes its own rectangle to the layout size of its content.

class ContentSizeFitter : public Component, public ILayoutController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void OnEnable() override;
  void OnDisable() override;
  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  bool isSelfController() const override { return true; }

 private:
  void Fit(int axis);
};

// ---------------------------------------------------------------------------------------------
// LayoutRebuilder

class LayoutRebuilder {
 public:
  // Something a layout depends on changed; the next canvas update rebuilds.
  static void MarkDirty();
  static void MarkLayoutForRebuild(RectTransform&) { MarkDirty(); }
  // Rebuilds every active layout now.
  static void ForceRebuildLayoutImmediate(RectTransform&);
  static void RebuildAll();
  // Rebuilds when marked dirty or when a watched input changed; true when it ran.
  static bool RebuildIfDirty();

  // Layout controllers and watched elements register while enabled.
  static void Register(ILayoutController* c, Component* owner);
  static void Unregister(ILayoutController* c);
  static void Watch(LayoutElement* e);
  static void Unwatch(LayoutElement* e);
  static bool rebuilding();
};

}  // namespace engine
