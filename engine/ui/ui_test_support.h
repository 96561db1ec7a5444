// Shared by the UI tests: a headless app (null renderer, scripted input) with the UI system and
// one overlay canvas on a screen of the reference size, and a probe component that logs the
// pointer events it receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/headless_app.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/widgets.h"

namespace engine::uitest {

// Sets the screen size before the canvas reads it.
struct ScreenAt {
  explicit ScreenAt(Vector2 size) { Canvas::SetScreenSize(size); }
};

class UiFixture : public ::testing::Test {
 public:
  explicit UiFixture(Vector2 screen = {1920, 1080}) : screen_(screen) {
    ui.readInput = false;  // tests inject pointers themselves
    ui.Install(app.engine());
  }

  GameObject& Add(const char* name, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
    GameObject& go = UiFactory::CreateObject(parent ? *parent : canvas.transform(), name);
    UiFactory::Place(go, pos, size);
    return go;
  }
  Image& AddImage(const char* name, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
    return Add(name, pos, size, parent).AddComponent<Image>();
  }
  EventSystem& events() { return ui.eventSystem(); }
  // Screen point of a canvas-space point (the canvas centre is the origin).
  Vector2 At(Vector2 canvasPoint) const { return Canvas::screenSize() * 0.5f + canvasPoint * canvas.scaleFactor(); }

  HeadlessApp app;
  ScreenAt screen_;  // after the app: its headless display sets its own size
  UiSystem ui;
  UiDriver driver{&ui.eventSystem()};
  Canvas& canvas = UiFactory::CreateCanvas(app.scene(), "Canvas");
};

// Logs "<object>:<event>" for every handler call.
class Probe : public Component,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler,
              public IPointerEnterHandler,
              public IPointerExitHandler,
              public ILongPressHandler {
 public:
  explicit Probe(std::vector<std::string>* log) : log_(log) {}
  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(PointerEventData& e) override { Note("click", e); }
  void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
  void OnLongPress(PointerEventData& e) override { Note("longpress", e); }

 protected:
  void Note(const char* what, const PointerEventData&) { log_->push_back(name() + ":" + what); }
  std::vector<std::string>* log_;
};

// A probe that also takes drags (an inventory item).
class DragProbe : public Probe, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  using Probe::Probe;
  void OnBeginDrag(PointerEventData& e) override { Note("begindrag", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Note("enddrag", e); }
};

inline int Count(const std::vector<std::string>& log, const std::string& entry) {
  int n = 0;
  for (const auto& e : log) n += e == entry ? 1 : 0;
  return n;
}

}  // namespace engine::uitest
