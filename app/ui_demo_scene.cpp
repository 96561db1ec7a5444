/*
 * Shows the UI showcase panel on a canvas over a camera that clears to one colour.
 * BuildUiDemoScene creates camera and canvas, then passes the finished panel to Wire, which finds
 * widgets by name and attaches logging listeners.
 */
#include "app/ui_demo_scene.h"

#include <string>

#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/ui/ui_demo.h"
#include "engine/ui/widgets.h"

namespace app {

namespace {
constexpr engine::Color kBackground{0.08f, 0.1f, 0.14f, 1};

// Each widget says what happened; the scene owns no state of its own.
void Wire(engine::GameObject& panel) {
  using namespace engine;
  // The names must match the panel's children: each Find result is used directly, and just a
  // missing component is skipped.
  Transform& p = panel.transform();
  if (auto* start = p.Find("StartButton")->gameObject().GetComponent<Button>())
    start->onClick.AddListener([] { Log::Info("UiDemo: 进入战场"); });
  if (auto* volume = p.Find("VolumeSlider")->gameObject().GetComponent<Slider>())
    volume->onValueChanged.AddListener([](float v) { Log::Info("UiDemo: 音量 " + std::to_string(static_cast<int>(v))); });
  if (auto* crosshair = p.Find("CrosshairToggle")->gameObject().GetComponent<Toggle>())
    crosshair->onValueChanged.AddListener([](bool on) { Log::Info(on ? "UiDemo: 显示准星" : "UiDemo: 隐藏准星"); });
  if (auto* difficulty = p.Find("DifficultyDropdown")->gameObject().GetComponent<Dropdown>()) {
    // The listener needs the dropdown for its option text, so it keeps a Ref and checks it on each
    // call.
    Ref<Dropdown> ref(difficulty);
    difficulty->onValueChanged.AddListener([ref](int i) {
      if (Dropdown* d = ref.get()) Log::Info("UiDemo: 难度 " + d->options[i].text);
    });
  }
  // If the list is missing, content is null and the loop does not run.
  Transform* content = p.Find("MapList/Viewport/Content");
  for (int i = 0; content && i < content->childCount(); ++i) {
    GameObject& entry = content->GetChild(i)->gameObject();
    // Copied into the listener, which then does not depend on the entry.
    std::string name = entry.name();
    if (auto* b = entry.GetComponent<Button>()) b->onClick.AddListener([name] { Log::Info("UiDemo: " + name); });
  }
}
}  // namespace

void BuildUiDemoScene(engine::Scene& scene) {
  using namespace engine;
  auto& camGo = scene.CreateObject("Main Camera");
  camGo.SetTag("MainCamera");
  auto& cam = camGo.AddComponent<Camera>();
  cam.clearFlags = CameraClearFlags::SolidColor;
  cam.backgroundColor = kBackground;
  Canvas& canvas = UiFactory::CreateCanvas(scene, "Canvas");
  Wire(BuildUiDemoPanel(canvas.transform()));
}

}  // namespace app
