/*
 * Turns pointer, text and key input into handler calls on game objects. A down, move or up brings
 * the canvases up to date, ray tests the point and settles enter and exit before the press, drag
 * or release logic runs. The record kept per pointer id carries a press from one call to the next
 * until an up or a cancel clears it. ReadInput translates the Input facade into these same calls,
 * and Tick raises long presses from elapsed time, so it has to run every frame. Text and keys skip
 * the ray tests and go to the one selected object, which all pointers share.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

namespace {

// Null in gives null out, so the climbing loops below end at the root without a check of their
// own.
GameObject* ParentOf(GameObject* go) {
  Transform* p = go ? go->transform().parent() : nullptr;
  return p ? &p->gameObject() : nullptr;
}

bool IsAncestorOrSelf(GameObject* ancestor, GameObject* go) {
  for (GameObject* g = go; g; g = ParentOf(g))
    if (g == ancestor) return true;
  return false;
}

// Nearest object at or above both. Two siblings give their parent; if `b` is a child of `a` the
// answer is `a` itself, so moving into a child does not exit the parent. Null when the trees are
// separate or either argument is null.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
  for (GameObject* g = a; g; g = ParentOf(g))
    if (IsAncestorOrSelf(g, b)) return g;
  return nullptr;
}

// The search starts at the parent, so a ScrollRect on `go` itself does not count. A disabled one
// is passed over in favour of the next one further out.
ScrollRect* EnclosingScrollRect(GameObject* go) {
  for (GameObject* g = ParentOf(go); g; g = ParentOf(g))
    if (auto* sr = g->GetComponent<ScrollRect>(); sr && sr->isActiveAndEnabled()) return sr;
  return nullptr;
}

// Whether a drag handler on this object wants a long press first when it sits in a scroll view.
bool WaitsForHold(GameObject* go) {
  // An object with its own ScrollRect is the scroller, so its drag has nothing to wait for.
  if (!go || go->GetComponent<ScrollRect>()) return false;
  for (auto& ref : ExecuteEvents::HandlersOn<IDragHandler>(*go))
    if (auto* h = dynamic_cast<IDragHandler*>(ref.get()); h && h->DragWaitsForHoldInScrollView()) return true;
  return false;
}

// Keys an input field listens to.
constexpr KeyCode kEditKeys[] = {KeyCode::Backspace, KeyCode::Delete, KeyCode::Return, KeyCode::KeypadEnter,
                                 KeyCode::Escape, KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::Home,
                                 KeyCode::End, KeyCode::Tab};

}  // namespace

EventSystem::EventSystem() { current_ = this; }

// Clears the pointer only if it still names this instance: destroying an older system leaves a
// newer one current.
EventSystem::~EventSystem() {
  if (current_ == this) current_ = nullptr;
}

// Creates the record on first use. Map nodes stay in place, so the reference holds even if a
// handler brings in a new pointer id.
PointerEventData& EventSystem::Pointer(int id) {
  auto [it, inserted] = pointers_.try_emplace(id);
  if (inserted) it->second.pointerId = id;
  return it->second;
}

const PointerEventData* EventSystem::GetPointer(int id) const {
  auto it = pointers_.find(id);
  return it == pointers_.end() ? nullptr : &it->second;
}

int EventSystem::pressedPointerCount() const {
  int n = 0;
  for (const auto& [id, d] : pointers_) n += d.pressed_ ? 1 : 0;
  return n;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* d = GetPointer(pointerId);
  return d && d->pointerEnter.get();
}

// ---------------------------------------------------------------------------------------------
// Ray tests

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) const {
  // Canvases are visited from the last in order to the first, and the hits inside each are turned
  // round too. If the walk meets A and then B and both are hit, the result lists B before A, as B
  // is drawn later.
  std::vector<RaycastResult> results;
  auto roots = Canvas::RootCanvasesInOrder();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    Canvas* canvas = *it;
    // Only a disabled raycaster takes the canvas out; a canvas without one is still tested.
    if (auto* gr = canvas->GetComponent<GraphicRaycaster>(); gr && !gr->enabled()) continue;
    UiView view;
    const UiView* viewPtr = nullptr;
    if (!CanvasViewOf(*canvas, view, viewPtr)) continue;
    std::vector<RaycastResult> hits;
    int depth = 0;
    WalkCanvas(*canvas, viewPtr, false, [&](const CanvasNode& n) {
      // Counted before the filters, so `depth` is the place among all visited nodes and not among
      // the hits.
      ++depth;
      Graphic* g = n.graphic;
      if (!g || !g->raycastTarget || !n.blocksRaycasts) return;
      if (n.clip && !n.clip->Contains(screen)) return;
      Vector2 local;
      Vector3 world;
      // The conversion has to succeed first, because it fills the `local` that HitTest reads.
      if (!ScreenToLocal(n.localToWorld, screen, viewPtr, local, world) || !g->HitTest(local)) return;
      RaycastResult r;
      r.gameObject = Ref<GameObject>(g->gameObject());
      r.graphic = Ref<Graphic>(g);
      r.screenPosition = screen;
      r.worldPosition = world;
      r.depth = depth;
      r.sortingOrder = canvas->sortingOrder;
      r.eventCamera = viewPtr ? viewPtr->camera : nullptr;
      hits.push_back(std::move(r));
    });
    results.insert(results.end(), hits.rbegin(), hits.rend());
  }
  return results;
}

RaycastResult EventSystem::RaycastTop(Vector2 screen) const {
  auto all = RaycastAll(screen);
  return all.empty() ? RaycastResult{} : all.front();
}

// ---------------------------------------------------------------------------------------------
// Enter and exit

void EventSystem::HandleEnterExit(PointerEventData& d, GameObject* newEnter) {
  // Moves the hover from the old chain of objects to the new one. From A to its sibling B under a
  // panel, A gets an exit and B an enter, while the panel hears nothing because it is their common
  // root.
  GameObject* old = d.pointerEnter.get();
  // `old` is also null when the entered object is gone. Whatever is still in `hovered` then gets
  // its exit here, and the new chain is entered from scratch up to the root.
  if (!newEnter || !old) {
    for (auto& h : d.hovered)
      if (GameObject* g = h.get()) ExecuteEvents::Execute<IPointerExitHandler>(g, d, &IPointerExitHandler::OnPointerExit);
    d.hovered.clear();
    if (!newEnter) {
      d.pointerEnter.Reset();
      return;
    }
  }
  if (old == newEnter && old) return;
  GameObject* common = CommonRoot(old, newEnter);
  for (GameObject* g = old; g && g != common; g = ParentOf(g)) {
    ExecuteEvents::Execute<IPointerExitHandler>(g, d, &IPointerExitHandler::OnPointerExit);
    // Dead references are swept out along with the object just left.
    std::erase_if(d.hovered, [g](const Ref<GameObject>& r) { return r.get() == g || !r.get(); });
  }
  d.pointerEnter = Ref<GameObject>(newEnter);
  d.enterEventCamera = d.pointerCurrentRaycast.eventCamera;
  for (GameObject* g = newEnter; g && g != common; g = ParentOf(g)) {
    ExecuteEvents::Execute<IPointerEnterHandler>(g, d, &IPointerEnterHandler::OnPointerEnter);
    d.hovered.emplace_back(g);
  }
}

// ---------------------------------------------------------------------------------------------
// Press, drag, release

void EventSystem::DeselectIfSelectionChanged(GameObject* over) {
  // A press on the selected object or a child without its own select handler keeps the selection;
  // a press anywhere else, empty space included, clears it. Selecting the new object is left to
  // the handlers.
  GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
  if (handler != selected_.get()) SetSelectedGameObject(nullptr);
}

void EventSystem::Press(PointerEventData& d) {
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  const double now = Time::unscaledTime();
  d.used = false;
  d.eligibleForClick = true;
  d.delta = {0, 0};
  d.dragging = false;
  d.useDragThreshold = true;
  d.longPressFired = false;
  d.pressPosition = d.position;
  d.pointerPressRaycast = d.pointerCurrentRaycast;
  d.pressEventCamera = d.pointerCurrentRaycast.eventCamera;
  d.pressed_ = true;
  d.pressTime_ = now;
  d.maxTravel_ = 0;
  // Runs before the down handlers, so an object that selects itself in OnPointerDown is not
  // deselected again by the same press.
  DeselectIfSelectionChanged(over);
  GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, d, &IPointerDownHandler::OnPointerDown);
  // An object that handles clicks but not downs still becomes the press target; otherwise Release
  // would have nothing to match.
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  // Measured from press to press on the same handler. With the default 0.3 s, presses at 10.0 and
  // 10.2 give a count of 2, and one at 10.8 starts again at 1.
  if (pressed && pressed == d.lastPress.get() && now - d.clickTime < doubleClickSeconds)
    ++d.clickCount;
  else
    d.clickCount = 1;
  d.clickTime = now;
  d.pointerPress = Ref<GameObject>(pressed);
  d.rawPointerPress = Ref<GameObject>(over);
  // Looked up separately from the press target, so a button inside a scroll view can hold the
  // press while the view holds the drag.
  d.pointerDrag = Ref<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(over));
  // Sent before any movement and after the flags were reset above, so a handler can clear
  // `useDragThreshold` here and Drag will honour it.
  if (GameObject* drag = d.pointerDrag.get())
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, d, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
}

void EventSystem::BeginDrag(PointerEventData& d) {
  GameObject* target = d.pointerDrag.get();
  // Inside a scroll view a swipe scrolls; only a press held long enough drags the item.
  if (!d.longPressFired && WaitsForHold(target)) {
    // Without an enclosing scroll view the item keeps the drag, held or not.
    if (ScrollRect* sr = EnclosingScrollRect(target)) {
      target = &sr->gameObject();
      d.pointerDrag = Ref<GameObject>(target);
      // The scroll view was not the drag target at the press, so it gets its preparation call now,
      // ahead of OnBeginDrag.
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(target, d, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
  }
  ExecuteEvents::Execute<IBeginDragHandler>(target, d, &IBeginDragHandler::OnBeginDrag);
  d.dragging = true;
}

void EventSystem::Drag(PointerEventData& d) {
  if (!d.pointerDrag.get()) return;
  if (!d.dragging) {
    Vector2 travel = d.pressPosition - d.position;
    // Compares squares to avoid a root. With a threshold of 10, a travel of (6, 7) gives 85 < 100
    // and waits, while (6, 8) gives 100 and starts. Travel counts from the press point, so small
    // moves add up.
    if (d.useDragThreshold && glm::dot(travel, travel) < dragThreshold * dragThreshold) return;
    BeginDrag(d);
  }
  // Read again because BeginDrag may have handed the drag to a scroll view, or a handler may have
  // dropped the target.
  GameObject* drag = d.pointerDrag.get();
  if (!d.dragging || !drag) return;
  // A drag by another handler ends the press: no click at the release.
  if (d.pointerPress.get() != drag) {
    ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.get(), d, &IPointerUpHandler::OnPointerUp);
    d.eligibleForClick = false;
    d.lastPress = d.pointerPress;
    d.pointerPress.Reset();
    d.rawPointerPress.Reset();
  }
  ExecuteEvents::Execute<IDragHandler>(drag, d, &IDragHandler::OnDrag);
}

// The order is up, click, drop, end of drag. `dragging` and `pointerDrag` are cleared last, so
// drop and end handlers can still see what was dragged.
void EventSystem::Release(PointerEventData& d) {
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  GameObject* pressed = d.pointerPress.get();
  ExecuteEvents::Execute<IPointerUpHandler>(pressed, d, &IPointerUpHandler::OnPointerUp);
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  // `pointerPress` is checked once more because the up handler may have destroyed the object or
  // cleared the press.
  if (pressed && pressed == clickHandler && d.eligibleForClick && d.pointerPress.get())
    ExecuteEvents::Execute<IPointerClickHandler>(pressed, d, &IPointerClickHandler::OnPointerClick);
  bool dragged = d.dragging && d.pointerDrag.get();
  if (dragged) ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, d, &IDropHandler::OnDrop);
  d.eligibleForClick = false;
  d.lastPress = d.pointerPress;
  d.pointerPress.Reset();
  d.rawPointerPress.Reset();
  // The drop handler may have destroyed the dragged object, hence the second look at
  // `pointerDrag`.
  if (dragged && d.pointerDrag.get()) ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag.get(), d, &IEndDragHandler::OnEndDrag);
  d.dragging = false;
  d.pointerDrag.Reset();
  d.pressed_ = false;
}

void EventSystem::Move(PointerEventData& d, Vector2 screen) {
  d.delta = screen - d.position;
  d.position = screen;
  // Keeps the farthest distance, not the current one: 20 pixels out and back again still counts as
  // 20 and rules out a long press.
  if (d.pressed_) d.maxTravel_ = std::max(d.maxTravel_, glm::length(screen - d.pressPosition));
  d.pointerCurrentRaycast = RaycastTop(screen);
  HandleEnterExit(d, d.pointerCurrentRaycast.gameObject.get());
  if (d.pressed_) Drag(d);
}

// ---------------------------------------------------------------------------------------------
// Injection: the road every pointer takes

void EventSystem::PointerDown(int id, Vector2 screen, PointerButton button) {
  Canvas::ForceUpdateCanvases();
  PointerEventData& d = Pointer(id);
  if (d.pressed_) Release(d);  // a second down without an up ends the first press
  d.button = button;
  d.delta = {0, 0};
  d.position = screen;
  // Set directly instead of through Move, so the jump to the new point adds no delta or travel to
  // the press.
  d.pointerCurrentRaycast = RaycastTop(screen);
  HandleEnterExit(d, d.pointerCurrentRaycast.gameObject.get());
  Press(d);
}

void EventSystem::PointerMove(int id, Vector2 screen) {
  Canvas::ForceUpdateCanvases();
  Move(Pointer(id), screen);
}

void EventSystem::PointerUp(int id, Vector2 screen) {
  Canvas::ForceUpdateCanvases();
  PointerEventData& d = Pointer(id);
  // An up without a press does nothing, which covers a finger whose down was held back by
  // `allowPresses`.
  if (!d.pressed_) return;
  // The last stretch goes through Move, so it can still start a drag and the release sees the
  // object under the final point.
  if (screen != d.position) Move(d, screen);
  Release(d);
  // A lifted finger leaves everything it hovered; the mouse stays where it is.
  if (id != kMousePointerId) HandleEnterExit(d, nullptr);
}

// Ends the press with an up and an end of drag but no click or drop. Here the mouse loses its
// hover too, unlike in PointerUp.
void EventSystem::PointerCancel(int id) {
  PointerEventData& d = Pointer(id);
  if (!d.pressed_) return;
  d.eligibleForClick = false;
  ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.get(), d, &IPointerUpHandler::OnPointerUp);
  if (d.dragging && d.pointerDrag.get())
    ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag.get(), d, &IEndDragHandler::OnEndDrag);
  d.pointerPress.Reset();
  d.rawPointerPress.Reset();
  d.pointerDrag.Reset();
  d.dragging = false;
  d.pressed_ = false;
  HandleEnterExit(d, nullptr);
}

void EventSystem::Scroll(Vector2 screen, Vector2 delta) {
  Canvas::ForceUpdateCanvases();
  PointerEventData& d = Pointer(kMousePointerId);
  d.position = screen;
  d.scrollDelta = delta;
  d.pointerCurrentRaycast = RaycastTop(screen);
  ExecuteEvents::ExecuteHierarchy<IScrollHandler>(d.pointerCurrentRaycast.gameObject.get(), d, &IScrollHandler::OnScroll);
  // Cleared so that later events of the mouse pointer do not carry an old wheel step.
  d.scrollDelta = {0, 0};
}

void EventSystem::Tick() {
  const double now = Time::unscaledTime();
  for (auto& [id, d] : pointers_) {
    if (!d.pressed_ || d.longPressFired || d.dragging) continue;
    // The small addition absorbs rounding in the time difference, so a hold that ends just short
    // of the limit by a rounding error still counts.
    if (d.maxTravel_ > longPressTolerance || now - d.pressTime_ + 1e-6 < longPressSeconds) continue;
    // Set even if no handler is found: each press tries once, and BeginDrag afterwards treats it
    // as held.
    d.longPressFired = true;
    GameObject* target = d.pointerPressRaycast.gameObject.get();
    // Goes to the object hit at the down, not the one under the pointer now. The click is
    // withdrawn only if someone handled the long press.
    if (ExecuteEvents::ExecuteHierarchy<ILongPressHandler>(target, d, &ILongPressHandler::OnLongPress)) d.eligibleForClick = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Selection, text and keys

void EventSystem::SetSelectedGameObject(GameObject* go) {
  // While the two handlers below run, further calls are ignored, so a handler cannot change the
  // selection from inside the change.
  if (selecting_ || go == selected_.get()) return;
  selecting_ = true;
  BaseEventData e;
  ExecuteEvents::Execute<IDeselectHandler>(selected_.get(), e, &IDeselectHandler::OnDeselect);
  selected_ = Ref<GameObject>(go);
  ExecuteEvents::Execute<ISelectHandler>(go, e, &ISelectHandler::OnSelect);
  selecting_ = false;
}

void EventSystem::TextInput(std::string_view utf8) {
  GameObject* sel = selected_.get();
  // Empty text is dropped here, but Composition passes an empty string on, since that is how a
  // field learns that the composition has ended.
  if (!sel || utf8.empty()) return;
  for (auto& ref : ExecuteEvents::HandlersOn<ITextInputHandler>(*sel))
    if (auto* h = dynamic_cast<ITextInputHandler*>(ref.get())) h->OnTextInput(utf8);
}

void EventSystem::Composition(std::string_view utf8, int cursor) {
  GameObject* sel = selected_.get();
  if (!sel) return;
  for (auto& ref : ExecuteEvents::HandlersOn<ITextInputHandler>(*sel))
    if (auto* h = dynamic_cast<ITextInputHandler*>(ref.get())) h->OnComposition(utf8, cursor);
}

void EventSystem::KeyDown(KeyCode key) {
  GameObject* sel = selected_.get();
  if (!sel) return;
  for (auto& ref : ExecuteEvents::HandlersOn<ITextInputHandler>(*sel))
    if (auto* h = dynamic_cast<ITextInputHandler*>(ref.get())) h->OnKeyDown(key);
}

// ---------------------------------------------------------------------------------------------
// Input facade

void EventSystem::ReadInput(bool allowPresses) {
  const auto& touches = Input::touches();
  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began:
        if (allowPresses) PointerDown(t.fingerId, t.position);
        break;
      case TouchPhase::Moved: PointerMove(t.fingerId, t.position); break;
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended: PointerUp(t.fingerId, t.position); break;
      case TouchPhase::Canceled: PointerCancel(t.fingerId); break;
    }
  }
  // Any touch in the frame silences the mouse, and so does touch-to-mouse simulation, which would
  // otherwise report one tap twice.
  bool mouseAsPointer = touches.empty() && !Input::simulateMouseWithTouches() && Input::mousePresent() &&
                        Cursor::lockState() != CursorLockMode::Locked;
  if (mouseAsPointer) {
    Vector2 m(Input::mousePosition());
    const PointerEventData* d = GetPointer(kMousePointerId);
    // The first frame has no record yet and needs a move even if the mouse rests, so that hover
    // starts.
    if (!d || d->position != m) PointerMove(kMousePointerId, m);
    if (allowPresses && Input::GetMouseButtonDown(0)) PointerDown(kMousePointerId, m);
    if (Input::GetMouseButtonUp(0)) PointerUp(kMousePointerId, m);
    Vector2 wheel = Input::mouseScrollDelta();
    if (allowPresses && (wheel.x != 0 || wheel.y != 0)) Scroll(m, wheel);
  }
  if (!allowPresses) return;
  if (!Input::inputString().empty()) TextInput(Input::inputString());
  // Only changes are forwarded, including the change back to empty.
  if (Input::compositionString() != lastComposition_) {
    lastComposition_ = Input::compositionString();
    Composition(lastComposition_, Input::compositionCursor());
  }
  // Keys come after the text, so a Return in the same frame finds the typed characters already
  // delivered.
  for (KeyCode k : kEditKeys)
    if (Input::GetKeyDown(k)) KeyDown(k);
}

}  // namespace engine
