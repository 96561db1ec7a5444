/*
 * Works out how large UI objects want to be and arranges children in rows, columns and grids when
 * something the layout depends on has changed. Groups and fitters register in one shared state
 * while enabled, and layout elements are watched there for changed values. RebuildIfDirty decides
 * whether a pass is needed and RebuildAll runs it. Widths are gathered from the deepest objects up
 * and set from the top down, then heights the same way, so a height can depend on a width already
 * set. Gathering has to come first on each axis, because placing uses the child lists and totals
 * it stores.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/text.h"

namespace engine {

namespace {

// Both pointers come from the same component, which registers itself as `this` twice: the
// controller does the layout work, the owner gives the enabled state and the place in the
// hierarchy. The entry owns nothing, so the component must unregister before it goes away.
struct Registered {
  ILayoutController* controller;
  Component* owner;
};

// `dirty` starts true so that the first check with a controller present lays everything out.
// `rebuilding` switches on the size cache and makes MarkDirty do nothing.
struct RebuildState {
  std::vector<Registered> controllers;
  std::vector<LayoutElement*> elements;
  bool dirty = true;
  bool rebuilding = false;
  uint32_t stamp[2] = {0, 0};  // per axis, bumped when that axis's pass starts
};

// Built on first use, so a component can register without depending on the initialisation order of
// globals.
RebuildState& State() {
  static RebuildState s;
  return s;
}

// One layout property over every element of an object: the highest priority that sets it (>= 0)
// wins; among equal priorities, the largest value.
struct Property {
  // Stays 0 if nothing sets the property, because Offer skips negative values as unset. Offers of
  // 50 at priority 0, then 30 and 40 at priority 1, end at 40.
  float value = 0;
  int priority = INT_MIN;
  void Offer(float v, int p) {
    if (v < 0) return;
    if (p > priority) {
      priority = p;
      value = v;
    } else if (p == priority && v > value) {
      value = v;
    }
  }
};

// Minimum, preferred and flexible size of an object along an axis, in one pass over its
// components.
LayoutSizes ComputeSizes(const RectTransform& rt, int axis) {
  Property min, pref, flex;
  for (const auto& comp : rt.gameObject().components()) {
    if (!comp->isActiveAndEnabled()) continue;
    auto* e = dynamic_cast<const ILayoutElement*>(comp.get());
    if (!e) continue;
    int p = e->GetLayoutPriority();
    if (axis == 0) {
      min.Offer(e->GetMinWidth(), p);
      pref.Offer(e->GetPreferredWidth(), p);
      flex.Offer(e->GetFlexibleWidth(), p);
    } else {
      min.Offer(e->GetMinHeight(), p);
      pref.Offer(e->GetPreferredHeight(), p);
      flex.Offer(e->GetFlexibleHeight(), p);
    }
  }
  // Preferred is never below minimum: a minimum of 80 with no preferred size gives 80 for both.
  // The group code relies on this when it interpolates between the two.
  return {min.value, std::max(pref.value, min.value), flex.value};
}

// Counts the ancestors, so a root has depth 0. RebuildAll orders its work by this.
int Depth(const Component* c) {
  int d = 0;
  for (const Transform* t = c->transform().parent(); t; t = t->parent()) ++d;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LayoutUtility

namespace LayoutUtility {

LayoutSizes GetSizes(const RectTransform& rt, int axis) {
  // During a rebuild each object is asked by its group several times per axis: keep the answer
  // for the pass (a later pass of the same axis starts a new stamp).
  const RebuildState& s = State();
  // Outside a rebuild the stamps stand still and could not tell a stale answer from a fresh one,
  // so nothing is cached.
  if (!s.rebuilding) return ComputeSizes(rt, axis);
  auto& cache = rt.layoutCache_[axis];
  // Keeping the first answer works because children calculate before their parents: by the time a
  // group asks about a child, the child's own totals for this axis are in place.
  if (cache.stamp != s.stamp[axis]) {
    cache.sizes = ComputeSizes(rt, axis);
    cache.stamp = s.stamp[axis];
  }
  return cache.sizes;
}

float GetMinSize(const RectTransform& rt, int axis) { return GetSizes(rt, axis).min; }
float GetPreferredSize(const RectTransform& rt, int axis) { return GetSizes(rt, axis).preferred; }
float GetFlexibleSize(const RectTransform& rt, int axis) { return GetSizes(rt, axis).flexible; }

}  // namespace LayoutUtility

// ---------------------------------------------------------------------------------------------
// LayoutElement

void LayoutElement::OnEnable() {
  LayoutRebuilder::Watch(this);
  LayoutRebuilder::MarkDirty();
}

// Marking dirty is needed here: once unwatched, the element is no longer compared in
// RebuildIfDirty, yet its sizes have just dropped out of the layout.
void LayoutElement::OnDisable() {
  LayoutRebuilder::Unwatch(this);
  LayoutRebuilder::MarkDirty();
}

// RebuildIfDirty compares this with the previous snapshot to notice changed values. A new field
// that affects layout has to be added here for that comparison to see it. The flag and the
// priority become floats so that all values share one type.
LayoutElement::Values LayoutElement::Snapshot() const {
  return {ignoreLayout ? 1.0f : 0.0f, minWidth, minHeight, preferredWidth, preferredHeight,
          flexibleWidth, flexibleHeight, static_cast<float>(layoutPriority)};
}

// ---------------------------------------------------------------------------------------------
// LayoutGroup

void LayoutGroup::OnEnable() {
  RectTransform::Ensure(gameObject());
  LayoutRebuilder::Register(this, this);
}

void LayoutGroup::OnDisable() { LayoutRebuilder::Unregister(this); }

namespace {
// The child's rectangle when it takes part in its parent's layout, else null.
RectTransform* LaidOutChild(Transform* c) {
  GameObject& go = c->gameObject();
  if (!go.activeInHierarchy()) return nullptr;
  auto* rt = go.GetComponent<RectTransform>();
  if (!rt) return nullptr;
  // A disabled LayoutElement has no say: its ignoreLayout counts only while the component is
  // active and enabled.
  if (auto* le = go.GetComponent<LayoutElement>(); le && le->isActiveAndEnabled() && le->ignoreLayout) return nullptr;
  return rt;
}
}  // namespace

void LayoutGroup::GatherChildren(std::vector<RectTransform*>& out) const {
  out.clear();
  for (Transform* c : transform().children())
    if (RectTransform* rt = LaidOutChild(c)) out.push_back(rt);
}

// Walks the children by the same rule as GatherChildren, but compares them with the list from the
// last pass instead of storing them. This catches children added, removed, hidden or reordered:
// with a, b, c stored and b now hidden, c meets b at index 1. The stored pointers are compared,
// not followed.
bool LayoutGroup::InputsChanged() {
  size_t i = 0;
  for (Transform* c : transform().children()) {
    RectTransform* rt = LaidOutChild(c);
    if (!rt) continue;
    if (i >= children_.size() || children_[i] != rt) return true;
    ++i;
  }
  // Catches children missing from the end: a, b against a stored a, b, c matches throughout but
  // stops at 2 of 3.
  return i != children_.size();
}

// Refreshes the child list that the later steps of the pass work from, so an override must call
// this before it reads rectChildren().
void LayoutGroup::CalculateLayoutInputHorizontal() { GatherChildren(children_); }

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
  totalMin_[axis] = min;
  totalPreferred_[axis] = preferred;
  totalFlexible_[axis] = flexible;
}

// Relies on the alignment values running row by row, three to a row from the upper left. Value 5
// gives 5 % 3 = 2, so 1.0 (right), and 5 / 3 = 1, so 0.5 (middle).
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Where the content starts, measured from the left or top edge. With a width of 200, padding of 10
// left and 20 right, and content of 100, the surplus is 70; centred, the start is 10 + 35 = 45. If
// the content is too large the surplus is negative, and any alignment but left or top moves the
// start back.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) {
  float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = rectTransform().rect().size()[axis];
  float surplus = available - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

// Moves the child but keeps its size; the overload below sets the size as well.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) {
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, child.sizeDelta()[axis]);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, size);
}

// ---------------------------------------------------------------------------------------------
// Horizontal and vertical groups

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  // Width runs across a vertical stack, so this takes the widest child rather than a sum.
  CalcAlongAxis(0, true);
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
  // A child whose size the group doesn't control counts with its present size as both minimum and
  // preferred.
  if (!controlSize) {
    min = child.sizeDelta()[axis];
    preferred = min;
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // Applies to uncontrolled children too: their cell grows while they keep their size and are
  // aligned inside it.
  if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True when the axis runs across the stacking direction: width in a vertical group, height in a
  // horizontal one.
  bool alongOtherAxis = isVertical ^ (axis == 1);
  const auto& kids = rectChildren();
  for (const RectTransform* child : kids) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  // The loop added spacing after every child, so one gap is taken back. Children of 50 and 70 with
  // spacing 10 and padding 20 give 20 + 60 + 80 - 10 = 150.
  if (!alongOtherAxis && !kids.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Uses the totals CalcAlongAxis stored for the same axis, so that has to run first. Across the
// stack each child is fitted on its own; along it the children share the space in turn.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  float size = rectTransform().rect().size()[axis];
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignmentOnAxis = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical ^ (axis == 1);
  const auto& kids = rectChildren();
  const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  if (alongOtherAxis) {
    float innerSize = size - pad;
    for (RectTransform* child : kids) {
      float min, preferred, flexible;
      GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
      // With an inner size of 180, a minimum of 40 and a preferred size of 100, the child gets
      // 100, or the full 180 if it is flexible. The minimum holds even when the group is smaller.
      float required = Mathf::Clamp(innerSize, min, flexible > 0 ? size : preferred);
      float start = GetStartOffset(axis, required);
      if (controlSize) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        float offsetInCell = (required - child->sizeDelta()[axis]) * alignmentOnAxis;
        SetChildAlongAxis(*child, axis, start + offsetInCell);
      }
    }
    return;
  }
  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float itemFlexibleMultiplier = 0;
  // Space beyond the preferred total goes to flexible children by weight: 100 left over with
  // weights 1 and 3 gives 25 per unit, so 25 and 75. With no flexible child the whole block is
  // aligned instead; padding is subtracted there because GetStartOffset adds it again.
  float surplus = size - totalPreferred(axis);
  if (surplus > 0) {
    if (totalFlexible(axis) == 0)
      pos = GetStartOffset(axis, totalPreferred(axis) - pad);
    else if (totalFlexible(axis) > 0)
      itemFlexibleMultiplier = surplus / totalFlexible(axis);
  }
  // Below the preferred total all children shrink in step: with totals of 100 and 300 and a size
  // of 200, each lands halfway between its minimum and preferred size. Equal totals would divide
  // by zero; 0 is right then, as each child's two sizes are equal. Below the minimum total the
  // children overflow.
  float minMaxLerp = 0;
  if (totalMin(axis) != totalPreferred(axis))
    minMaxLerp = Mathf::Clamp01((size - totalMin(axis)) / (totalPreferred(axis) - totalMin(axis)));
  for (size_t k = 0; k < kids.size(); ++k) {
    RectTransform* child = kids[reverseArrangement ? kids.size() - 1 - k : k];
    float min, preferred, flexible;
    GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
    float childSize = Mathf::Lerp(min, preferred, minMaxLerp) + flexible * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxis(*child, axis, pos, childSize);
    } else {
      float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
      SetChildAlongAxis(*child, axis, pos + offsetInCell);
    }
    // Advances by the cell, not by the child's own size, so an uncontrolled child still takes up
    // its whole share.
    pos += childSize + spacing;
  }
}

// ---------------------------------------------------------------------------------------------
// GridLayoutGroup

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  int n = static_cast<int>(rectChildren().size());
  int minColumns = 0, preferredColumns = 0;
  int count = std::max(1, constraintCount);
  if (constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = count;
  } else if (constraint == Constraint::FixedRowCount) {
    // Rounds up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
    minColumns = preferredColumns = (n + count - 1) / count;
  } else {
    minColumns = 1;
    // Aims for a roughly square grid: 7 children prefer 3 columns, the root of 7 rounded up.
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  }
  float pad = static_cast<float>(padding.horizontal());
  // One gap is subtracted because the last column has none after it. The -1 marks the flexible
  // size as unset.
  SetLayoutInputForAxis(pad + (cellSize.x + spacing.x) * minColumns - spacing.x,
                        pad + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int n = static_cast<int>(rectChildren().size());
  int count = std::max(1, constraintCount);
  int minRows = 0;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = (n + count - 1) / count;
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = count;
  } else {
    // The width is final here, since all horizontal setting is done before any vertical
    // calculation. A width of 320 with padding 20, cells of 90 and spacing 10 gives 310 / 100, so
    // 3 columns. Spacing is added because the last cell needs no gap, and the small extra keeps an
    // exact fit from rounding down.
    float width = rectTransform().rect().width;
    int cellsX = std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                          (cellSize.x + spacing.x))));
    minRows = (n + cellsX - 1) / cellsX;
  }
  float space = padding.vertical() + (cellSize.y + spacing.y) * minRows - spacing.y;
  SetLayoutInputForAxis(space, space, -1, 1);
}

// Sets only the widths, which nested height calculations may need next. Positions wait for
// SetLayoutVertical, because in some modes the column count depends on the height.
void GridLayoutGroup::SetLayoutHorizontal() {
  for (RectTransform* child : rectChildren()) {
    Vector2 sd = child->sizeDelta();
    child->SetAnchors({0, 1}, {0, 1});
    child->SetSizeDelta({cellSize.x, sd.y});
  }
}

void GridLayoutGroup::SetLayoutVertical() {
  const auto& kids = rectChildren();
  int n = static_cast<int>(kids.size());
  // Besides having nothing to place, an empty grid would give std::clamp below an upper bound of 0
  // under a lower bound of 1.
  if (n == 0) return;
  Vector2 size = rectTransform().rect().size();
  int count = std::max(1, constraintCount);
  int cellsX = 1, cellsY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellsX = count;
    cellsY = n > cellsX ? (n + cellsX - 1) / cellsX : 1;
  } else if (constraint == Constraint::FixedRowCount) {
    cellsY = count;
    cellsX = n > cellsY ? (n + cellsY - 1) / cellsY : 1;
  } else {
    cellsX = cellSize.x + spacing.x <= 0 ? INT_MAX
             : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
    cellsY = cellSize.y + spacing.y <= 0 ? INT_MAX
             : std::max(1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
  }
  // The corner value is split in two: the remainder picks left or right, the quotient top or
  // bottom. Value 2 means lower left.
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  // `perMain` is how many cells are filled before wrapping; the actual counts are the cells in
  // use, so alignment works on the real block. Two children in a grid 5 columns wide make a block
  // 2 wide, not 5.
  int perMain, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    perMain = cellsX;
    actualX = std::clamp(cellsX, 1, n);
    actualY = std::clamp(cellsY, 1, (n + perMain - 1) / perMain);
  } else {
    perMain = cellsY;
    actualY = std::clamp(cellsY, 1, n);
    actualX = std::clamp(cellsX, 1, (n + perMain - 1) / perMain);
  }
  Vector2 required(actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y);
  Vector2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
  for (int i = 0; i < n; ++i) {
    // With 3 cells per line, child 5 goes to column 2, row 1 when filling horizontally, and to
    // column 1, row 2 when filling vertically.
    int px = startAxis == Axis::Horizontal ? i % perMain : i / perMain;
    int py = startAxis == Axis::Horizontal ? i / perMain : i % perMain;
    // Starting from the right or bottom mirrors the index within the block: column 0 of 3 becomes
    // column 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    SetChildAlongAxis(*kids[i], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
    SetChildAlongAxis(*kids[i], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
  }
}

// ---------------------------------------------------------------------------------------------
// ContentSizeFitter

void ContentSizeFitter::OnEnable() {
  RectTransform::Ensure(gameObject());
  LayoutRebuilder::Register(this, this);
}

void ContentSizeFitter::OnDisable() { LayoutRebuilder::Unregister(this); }

// Gives the object the size its own components report. In a pass the axis has already been
// calculated, so a group on the same object reports its new totals here.
void ContentSizeFitter::Fit(int axis) {
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (mode == FitMode::Unconstrained) return;
  auto& rt = RectTransform::Ensure(gameObject());
  float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
  rt.SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

// ---------------------------------------------------------------------------------------------
// LayoutRebuilder

void LayoutRebuilder::MarkDirty() {
  // Requests made during a pass are dropped, since setting sizes may itself cause them; RebuildAll
  // clears the flag at its end.
  if (!State().rebuilding) State().dirty = true;
}

bool LayoutRebuilder::rebuilding() { return State().rebuilding; }

void LayoutRebuilder::Register(ILayoutController* c, Component* owner) {
  auto& list = State().controllers;
  // A controller already listed is not added again, so it runs once per step however often it
  // registers.
  if (std::none_of(list.begin(), list.end(), [c](const Registered& r) { return r.controller == c; }))
    list.push_back({c, owner});
  MarkDirty();
}

void LayoutRebuilder::Unregister(ILayoutController* c) {
  std::erase_if(State().controllers, [c](const Registered& r) { return r.controller == c; });
  MarkDirty();
}

// The element remembers its index in the list, with a negative slot meaning not listed. This makes
// a repeated call harmless and lets Unwatch remove it without a search.
void LayoutRebuilder::Watch(LayoutElement* e) {
  auto& list = State().elements;
  if (e->watchSlot_ >= 0) return;
  e->watchSlot_ = static_cast<int>(list.size());
  list.push_back(e);
}

void LayoutRebuilder::Unwatch(LayoutElement* e) {
  auto& list = State().elements;
  int i = e->watchSlot_;
  if (i < 0) return;
  // The last element fills the gap and takes over its slot: removing a from a, b, c leaves c, b.
  // The removed element's slot is cleared last, because it may itself be the one at the back.
  list[i] = list.back();
  list[i]->watchSlot_ = i;
  list.pop_back();
  e->watchSlot_ = -1;
}

// The argument is not used: every active controller is laid out, whether or not anything is dirty.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform&) { RebuildAll(); }

bool LayoutRebuilder::RebuildIfDirty() {
  RebuildState& s = State();
  // Clearing the flag loses nothing, as registering a controller sets it again.
  if (s.controllers.empty()) {
    s.dirty = false;
    return false;
  }
  bool changed = s.dirty || Text::AnyLayoutInputChanged();
  // Runs through all elements even after finding a change, because each must store its new
  // snapshot. One left out would still differ next time and cause a needless second rebuild.
  for (LayoutElement* e : s.elements) {
    auto snap = e->Snapshot();
    if (snap != e->lastUsed) {
      e->lastUsed = snap;
      changed = true;
    }
  }
  // The first changed group is enough here, since RebuildAll gathers every active group's children
  // again.
  if (!changed)
    for (const Registered& r : s.controllers)
      if (r.owner->isActiveAndEnabled() && r.controller->InputsChanged()) { changed = true; break; }
  if (!changed) return false;
  RebuildAll();
  return true;
}

void LayoutRebuilder::RebuildAll() {
  RebuildState& s = State();
  struct Entry {
    Registered r;
    int depth;
  };
  // A copy, so a component that registers or unregisters during the pass doesn't disturb the
  // loops. Each depth is worked out once here instead of in every comparison.
  std::vector<Entry> active;
  for (const Registered& r : s.controllers)
    if (r.owner->isActiveAndEnabled()) active.push_back({r, Depth(r.owner)});
  // Top down for setting sizes; on one object the fitter sizes the rectangle before its group
  // places the children.
  std::stable_sort(active.begin(), active.end(), [](const Entry& a, const Entry& b) {
    // The instance ID keeps controllers of one object next to each other, so that the
    // self-controller rule below can order them.
    if (a.depth != b.depth) return a.depth < b.depth;
    int ia = a.r.owner->gameObject().GetInstanceID(), ib = b.r.owner->gameObject().GetInstanceID();
    if (ia != ib) return ia < ib;
    return a.r.controller->isSelfController() && !b.r.controller->isSelfController();
  });
  s.rebuilding = true;
  auto elementOf = [](const Entry& e) { return dynamic_cast<ILayoutElement*>(e.r.controller); };
  auto control = [&](auto set) {
    for (const Entry& e : active) set(e.r.controller);
  };
  // The new stamp comes before any calculation; otherwise sizes cached in the last pass would be
  // taken as current.
  ++s.stamp[0];
  // Runs in reverse, deepest first, so that a parent adds up totals its children have just stored.
  // Controllers that are not layout elements have nothing to calculate and are skipped.
  for (auto it = active.rbegin(); it != active.rend(); ++it)
    if (auto* e = elementOf(*it)) e->CalculateLayoutInputHorizontal();
  control([](ILayoutController* c) { c->SetLayoutHorizontal(); });
  // Starts only after all widths are set, because heights can follow from them, as with the row
  // count of a flexible grid.
  ++s.stamp[1];
  for (auto it = active.rbegin(); it != active.rend(); ++it)
    if (auto* e = elementOf(*it)) e->CalculateLayoutInputVertical();
  control([](ILayoutController* c) { c->SetLayoutVertical(); });
  s.rebuilding = false;
  s.dirty = false;
}

}  // namespace engine
