// Driving the widget tree without a person: find widgets by path or name, read their state, and
// press, click, drag and type through the event system, the road real pointers take. For tests,
// headless runs and scripted demos.
//
//   UiDriver ui;                                         // the current event system
//   auto* start = ui.Find<Button>("MenuCanvas/Panel/StartButton");
//   ASSERT_TRUE(ui.Click(start->gameObject()));         // false: something covers it
//   ui.Drag({960, 300}, {960, 700});                     // a swipe in 8 moves
//   ui.Type(*nameField, "玩家一号");
#pragma once

#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"

namespace engine {

class InputField;

class UiDriver {
 public:
  explicit UiDriver(EventSystem* events = nullptr) : events_(events) {}

  // An active object of the active scene by "Root/Child/Leaf" path or by name.
  GameObject* Find(std::string_view pathOrName) const;
  template <class T>
  T* Find(std::string_view pathOrName) const {
    GameObject* go = Find(pathOrName);
    return go ? go->GetComponent<T>() : nullptr;
  }

  // The centre of an object's rectangle on the screen.
  static Vector2 ScreenCenter(const GameObject& go);
  // The top-most raycast target at a point (null when nothing is there).
  GameObject* TopAt(Vector2 screen) const;
  // Whether a press at the object's centre would land on it (or on one of its children).
  bool Reachable(const GameObject& go) const;

  // Down and up at the object's centre; false (nothing sent) when another object covers it.
  bool Click(const GameObject& go, int pointerId = 0);
  void Press(Vector2 screen, int pointerId = 0);
  void MoveTo(Vector2 screen, int pointerId = 0);
  void Release(Vector2 screen, int pointerId = 0);
  // Down at `from`, `steps` moves to `to`, up at `to`.
  void Drag(Vector2 from, Vector2 to, int steps = 8, int pointerId = 0);

  // Selects the field (a click on it) and types the text as committed text input.
  bool Type(InputField& field, std::string_view utf8);
  // An IME composition in progress (empty ends it without committing).
  void Compose(std::string_view utf8);
  void Key(KeyCode key);

  // The event system driven (the current one unless given); null when there is none, and then
  // every call does nothing.
  EventSystem* events() const { return events_ ? events_ : EventSystem::current(); }

 private:
  EventSystem* events_;
};

}  // namespace engine
