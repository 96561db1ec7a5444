/*
 * Turns pointer, selection and enable events into the visible state and the value of the
 * interactive widgets. In the base class the handlers only change counters and flags; Evaluate
 * derives one state from them and starts a colour change when it differs from the one shown.
 * Button, Toggle and Slider add their own value on top and call the base handlers where they
 * override them. Toggles in a group are linked through Toggle::Set and
 * ToggleGroup::NotifyToggleOn, which call each other, so the order of assignments there matters.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/ui/canvas.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Selectable

void Selectable::Awake() {
  // A graphic assigned beforehand wins; otherwise the one on the same object is used.
  if (!targetGraphic.get()) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() {
  // Forces the next Evaluate to apply its colour even if the state is the same as before, because
  // OnDisable has reset the tint to white.
  applied_ = false;
  Evaluate(true);
}

void Selectable::OnDisable() {
  // A release or exit may not arrive while the object is disabled. Counts left standing would show
  // it as pressed or highlighted when it is enabled again.
  pointersDown_ = 0;
  pointersInside_ = 0;
  hasSelection_ = false;
  if (Graphic* g = targetGraphic.get(); g && transition == Transition::ColorTint) g->CrossFadeColor(Color::white(), 0);
}

// Polled each frame because a CanvasGroup further up can change whether this is interactable
// without any event reaching it. An unchanged state costs only the comparison.
void Selectable::Update() { Evaluate(false); }

void Selectable::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  // A widget that can no longer be used must not stay the selected object.
  if (!on && EventSystem::current() && EventSystem::current()->currentSelectedGameObject() == &gameObject())
    EventSystem::current()->SetSelectedGameObject(nullptr);
  Evaluate(false);
}

bool Selectable::IsInteractable() const {
  return interactable_ && CanvasGroup::StateAt(transform()).interactable;
}

// A press shows only while the pointer is also inside: sliding off ends the pressed look, and
// sliding back brings it again.
bool Selectable::IsPressed() const { return isActiveAndEnabled() && pointersDown_ > 0 && pointersInside_ > 0; }

bool Selectable::IsHighlighted() const { return isActiveAndEnabled() && pointersInside_ > 0 && pointersDown_ == 0; }

void Selectable::Select() {
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&gameObject());
}

// The order sets the priority. Pressing also selects, so Pressed has to be tested before Selected
// or it would never show; a selected widget under the pointer shows Selected, not Highlighted.
Selectable::SelectionState Selectable::Compute() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (IsPressed()) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointersInside_ > 0) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Evaluate(bool instant) {
  SelectionState s = Compute();
  // An unchanged state returns here, so the calls from Update do not restart a running fade.
  if (applied_ && s == state_) return;
  state_ = s;
  applied_ = true;
  DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (transition != Transition::ColorTint) return;
  Graphic* g = targetGraphic.get();
  if (!g) return;
  Color c = colors.normalColor;
  switch (state) {
    case SelectionState::Normal: c = colors.normalColor; break;
    case SelectionState::Highlighted: c = colors.highlightedColor; break;
    case SelectionState::Pressed: c = colors.pressedColor; break;
    case SelectionState::Selected: c = colors.selectedColor; break;
    case SelectionState::Disabled: c = colors.disabledColor; break;
  }
  g->CrossFadeColor(c * colors.colorMultiplier, instant ? 0 : colors.fadeDuration);
}

const Camera* Selectable::EventCamera() const {
  Canvas* root = RectTransform::Ensure(gameObject()).rootCanvas();
  return root && root->renderMode == RenderMode::WorldSpace ? root->worldCamera() : nullptr;
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  if (IsInteractable()) Select();
  // Counted even when not interactable, so a widget that becomes usable while held down shows the
  // press. A count rather than a flag keeps the press alive when one of two fingers lifts.
  ++pointersDown_;
  Evaluate(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  // The count stops at zero because OnDisable may have cleared it while the button was still held.
  pointersDown_ = std::max(0, pointersDown_ - 1);
  Evaluate(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  ++pointersInside_;
  Evaluate(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointersInside_ = std::max(0, pointersInside_ - 1);
  Evaluate(false);
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  Evaluate(false);
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  Evaluate(false);
}

// ---------------------------------------------------------------------------------------------
// Button

void Button::OnPointerClick(PointerEventData& e) {
  // Checked again at the click, since the button may have been turned off after the press began.
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Toggle and ToggleGroup

void ToggleGroup::RegisterToggle(Toggle& t) {
  // SetGroup and OnEnable can both register the same toggle, so a second entry is refused.
  if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}

void ToggleGroup::UnregisterToggle(Toggle& t) { std::erase(toggles_, &t); }

// The given toggle must already be on. The others then find one toggle on in the group and accept
// being turned off. The loop runs over a copy because a callback may enable or disable toggles and
// so change toggles_.
void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
  for (Toggle* t : std::vector<Toggle*>(toggles_))
    if (t != &toggle) t->Set(false, sendCallback);
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles_)
    if (t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff;
  // Without this the last toggle would switch itself back on, as Toggle::Set keeps one on. The
  // group's own setting is restored afterwards.
  allowSwitchOff = true;
  for (Toggle* t : std::vector<Toggle*>(toggles_)) t->Set(false, sendCallback);
  allowSwitchOff = old;
}

// With none on and none allowed off, the toggle registered first is turned on. With several on,
// the one registered first stays.
void ToggleGroup::EnsureValidState() {
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) toggles_.front()->SetIsOn(true);
  // Several on: keep the first.
  auto on = ActiveToggles();
  if (on.size() > 1) NotifyToggleOn(*on.front(), true);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(*this);
  group_ = Ref<ToggleGroup>(g);
  // A disabled toggle is not registered here; its OnEnable does that later.
  if (g && isActiveAndEnabled()) g->RegisterToggle(*this);
  // A toggle that joins while on wins over the one that was on in the group.
  if (g && isOn_ && isActiveAndEnabled()) g->NotifyToggleOn(*this);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) g->RegisterToggle(*this);
  ShowGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(*this);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(*this);
}

// Turning off the only active toggle of a strict group: isOn_ becomes false, AnyTogglesOn finds
// none, and isOn_ goes back to true. The value then differs from the request, so no callback is
// sent. When a toggle turns on, the others are switched off first, so their callbacks come before
// its own.
void Toggle::Set(bool on, bool sendCallback) {
  if (isOn_ == on) return;
  // Assigned before the group is asked, because AnyTogglesOn reads this toggle as well.
  isOn_ = on;
  ToggleGroup* g = group_.get();
  if (g && isActiveAndEnabled() && g->isActiveAndEnabled()) {
    // In a group one stays on unless the group allows none.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(*this, sendCallback);
    }
  }
  ShowGraphic();
  if (sendCallback && isOn_ == on) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->CrossFadeColor(Color(1, 1, 1, isOn_ ? 1.0f : 0.0f), 0);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

// ---------------------------------------------------------------------------------------------
// Slider

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Brings a stored value into the present range without telling listeners. Set returns early when
  // nothing changed, so the visuals are updated separately.
  Set(value_, false);
  UpdateVisuals();
}

float Slider::ClampValue(float v) const {
  float c = Mathf::Clamp(v, min_, max_);
  if (whole_) c = Mathf::Round(c);
  return c;
}

void Slider::Set(float v, bool sendCallback) {
  float next = ClampValue(v);
  if (next == value_) return;
  value_ = next;
  UpdateVisuals();
  if (sendCallback) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
  if (v == min_) return;
  min_ = v;
  Set(value_, true);
  // The handle can move even when the value stays. With value 50 and maximum 100, raising the
  // minimum from 0 to 20 changes the share from 0.5 to 30 / 80 = 0.375.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  if (v == max_) return;
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
  if (on == whole_) return;
  whole_ = on;
  Set(value_, true);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // An empty range has no meaningful share; 0 avoids dividing by zero.
  if (max_ == min_) return 0;
  return Mathf::InverseLerp(min_, max_, value_);
}

// Only anchors are written, so the parts follow a resize of their parent without another call. At
// a share of 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed. The handle's two anchors
// coincide along the axis, and both parts span the full width across it.
void Slider::UpdateVisuals() {
  const int a = axis();
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    Vector2 lo(0, 0), hi(1, 1);
    if (reversed()) lo[a] = 1 - n;
    else hi[a] = n;
    fill->SetAnchors(lo, hi);
  }
  if (RectTransform* handle = handleRect.get()) {
    Vector2 lo(0, 0), hi(1, 1);
    lo[a] = hi[a] = reversed() ? 1 - n : n;
    handle->SetAnchors(lo, hi);
  }
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (!IsInteractable() || e.button != PointerButton::Left) return;
  Selectable::OnPointerDown(e);
  offset_ = {0, 0};
  RectTransform* handle = handleRect.get();
  Vector2 local;
  if (handle && RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position, EventCamera()) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.position, EventCamera(), local)) {
    // Remembers where the handle was gripped, so it does not jump to centre itself under the
    // pointer. A press elsewhere moves the value there at once.
    offset_ = local - handle->rect().center();
  } else {
    UpdateDrag(e);
  }
}

void Slider::OnDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !IsInteractable() || e.button != PointerButton::Left) return;
  UpdateDrag(e);
}

void Slider::UpdateDrag(const PointerEventData& e) {
  // Positions along the rectangle the handle (or the fill) moves in.
  RectTransform* area = handleRect.get() ? handleRect->parentRect() : fillRect.get() ? fillRect->parentRect() : nullptr;
  // Used when there is neither a handle nor a fill with a parent rectangle.
  if (!area) area = &RectTransform::Ensure(gameObject());
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position, EventCamera(), local)) return;
  Rect r = area->rect();
  const int a = axis();
  // A collapsed area has no positions to read, and the division below needs a size above zero.
  if (r.size()[a] <= 0) return;
  // For an area 200 wide starting at -100, a pointer at 20 gripped 5 right of the handle's centre
  // gives (20 - 5 + 100) / 200 = 0.575, or 0.425 when reversed. Dragging past either end holds the
  // value at that end.
  float n = Mathf::Clamp01((local[a] - offset_[a] - r.min()[a]) / r.size()[a]);
  SetNormalizedValue(reversed() ? 1 - n : n);
}

}  // namespace engine
