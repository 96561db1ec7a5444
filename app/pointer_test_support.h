// App tests that take the game's roads as a person does: a headless app with the UI system
// reading the scripted input, the real scene table, and widgets pressed only by moving the mouse
// over them and pressing and releasing its button. A click reaches a widget only through the
// event system's raycasts, and not at all while the cursor is held.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/menu_scene.h"
#include "app/scene_table.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace app {

class PointerApp {
 public:
  explicit PointerApp(double frameSeconds = 1.0 / 30.0) : app(frameSeconds) {
    engine::Screen::SetSize(1920, 1080);
    ui.Install(app.engine());
    RegisterScenes();
  }
  ~PointerApp() { app.engine().Shutdown(); }

  // An object of the active scene by its path under any root (or by name), active or not.
  engine::GameObject* Find(std::string_view path) const {
    engine::Scene* scene = engine::Scene::Active();
    if (!scene) return nullptr;
    for (engine::GameObject* root : scene->GetRootGameObjects())
      if (engine::Transform* t = root->transform().Find(path)) return &t->gameObject();
    return driver.Find(path);
  }

  // Moves the mouse to the object's centre, presses and releases the left button over three
  // frames. False when the object is absent or another widget covers its centre (then nothing is
  // sent); true does not mean the click arrived: a held cursor keeps it from every widget.
  bool Click(std::string_view path) {
    engine::GameObject* go = Find(path);
    if (!go || !go->activeInHierarchy() || !driver.Reachable(*go)) return false;
    ClickAt(engine::UiDriver::ScreenCenter(*go));
    return true;
  }
  void ClickAt(engine::Vector2 at) {
    app.input().MoveMouse(at);
    app.Step();
    app.input().PressMouse(0);
    app.Step();
    app.input().ReleaseMouse(0);
    app.Step();
  }
  // The button whose label reads `label`, anywhere active in the scene.
  engine::GameObject* ButtonLabelled(std::string_view label) const {
    for (engine::Button* b : engine::Scene::Active()->FindObjectsOfType<engine::Button>()) {
      if (!b->gameObject().activeInHierarchy()) continue;
      auto* text = b->GetComponentInChildren<engine::Text>();
      if (text && text->text() == label) return &b->gameObject();
    }
    return nullptr;
  }
  bool ClickLabelled(std::string_view label) {
    engine::GameObject* go = ButtonLabelled(label);
    if (!go || !driver.Reachable(*go)) return false;
    ClickAt(engine::UiDriver::ScreenCenter(*go));
    return true;
  }
  void Tap(engine::KeyCode key) {
    app.input().TapKey(key);
    app.Step();
  }
  static bool CursorHeld() { return engine::Cursor::lockState() == engine::CursorLockMode::Locked; }
  bool Shown(std::string_view path) const {
    engine::GameObject* go = Find(path);
    return go && go->activeInHierarchy();
  }

  // A fresh player's first screens: the menu, "同意" on the privacy panel, "登录", the menu
  // reloaded and its opening played. Fails the test when a step does not show.
  void OpenMenuAndLogIn() {
    engine::SceneManager::LoadNow(*engine::SceneManager::FindEntry(kMenuSceneName));
    app.Step(2);
    ASSERT_TRUE(Click("PrivacyPanel/Box/AgreeButton"));
    app.Step(3);
    ASSERT_TRUE(Shown("LoginPanel"));
    ASSERT_TRUE(Click("LoginPanel/Box/LoginButton"));
    app.Step(6);  // login, check, reload of the menu
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), kMenuSceneName);
    app.StepSeconds(0.6);  // the opening animations
  }

  engine::HeadlessApp app;
  engine::UiSystem ui;
  engine::UiDriver driver;
};

}  // namespace app
