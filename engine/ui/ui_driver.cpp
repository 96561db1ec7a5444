/*
 * Turns scripted actions into calls on the event system, which is looked up again for each action
 * unless one was given. Click and Type first check by raycast that the target's centre is not
 * covered, while Press, MoveTo, Release and Drag send their points unchecked. Without an event
 * system the bool calls return false and the others do nothing.
 */
#include "engine/ui/ui_driver.h"

#include "engine/ui/font.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"

namespace engine {

GameObject* UiDriver::Find(std::string_view pathOrName) const {
  Scene* scene = Scene::Active();
  return scene ? scene->FindObject(pathOrName) : nullptr;
}

Vector2 UiDriver::ScreenCenter(const GameObject& go) {
  auto* rt = go.GetComponent<RectTransform>();
  return rt ? rt->ScreenRect().center() : Vector2(go.transform().position());
}

GameObject* UiDriver::TopAt(Vector2 screen) const {
  EventSystem* es = events();
  if (!es) return nullptr;
  auto hits = es->RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front().gameObject.get();
}

bool UiDriver::Reachable(const GameObject& go) const {
  GameObject* top = TopAt(ScreenCenter(go));
  // A hit on a descendant counts, such as a toggle's own label or box.
  return top && top->transform().IsChildOf(go.transform());
}

bool UiDriver::Click(const GameObject& go, int pointerId) {
  if (!Reachable(go)) return false;
  Vector2 p = ScreenCenter(go);
  Press(p, pointerId);
  Release(p, pointerId);
  return true;
}

void UiDriver::Press(Vector2 screen, int pointerId) {
  if (EventSystem* es = events()) es->PointerDown(pointerId, screen);
}

void UiDriver::MoveTo(Vector2 screen, int pointerId) {
  if (EventSystem* es = events()) es->PointerMove(pointerId, screen);
}

void UiDriver::Release(Vector2 screen, int pointerId) {
  if (EventSystem* es = events()) es->PointerUp(pointerId, screen);
}

void UiDriver::Drag(Vector2 from, Vector2 to, int steps, int pointerId) {
  Press(from, pointerId);
  // Moves are evenly spaced and the last lands exactly on the end point: 400 units in 8 steps
  // gives 50 per move. With zero steps the loop is skipped, leaving just the press and release.
  for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps), pointerId);
  Release(to, pointerId);
}

bool UiDriver::Type(InputField& field, std::string_view utf8) {
  EventSystem* es = events();
  // A field that already has focus is not clicked again. If the click is blocked, no text is sent.
  if (!es || (!field.isFocused() && !Click(field.gameObject()))) return false;
  es->TextInput(utf8);
  return field.isFocused();
}

void UiDriver::Compose(std::string_view utf8) {
  // The second argument counts code points, not bytes: two Chinese characters give 2, though they
  // take 6 bytes in UTF-8.
  if (EventSystem* es = events()) es->Composition(utf8, static_cast<int>(CountCodePoints(utf8)));
}

void UiDriver::Key(KeyCode key) {
  if (EventSystem* es = events()) es->KeyDown(key);
}

}  // namespace engine
