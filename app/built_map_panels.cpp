/*
 * Builds the map editor's interface in code and connects it to the editor, the voxel world and the
 * prop systems passed in EditorParts. A person's change on a mirrored widget goes through its
 * listener to the value control, whose notice reaches the subscribers; a value written to the
 * control by code is copied back to the widget by a mirror component on the next update, without
 * notice, so the two never chase each other. BuildEditorPanels sets up effects, sounds and palette
 * callbacks first, then the panels under one hidden parent. The nudge panel has to be built before
 * the touch buttons, which look up its remove button by name.
 */
#include "app/built_map_panels.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/widgets.h"
#include "mapeditor/camera_screenshot.h"
#include "mapeditor/custom_prefab_destroyer.h"
#include "mapeditor/custom_prefab_long_press_ui.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/game.h"
#include "player/fp_input.h"
#include "ui/control_values.h"
#include "ui/ui_control.h"
#include "world/simple_voxel_system.h"

namespace app {
namespace {

using namespace engine;

// The widget shows what the control holds (the editor and the world write the controls, often
// without notice); a person's choice on the widget reaches the control with its notice.
class DropdownMirror : public Component {
 public:
  // Both are set by MirroredDropdown right after the component is added; Update does nothing while
  // either is missing.
  Ref<Dropdown> widget;
  Ref<DropdownControl> control;
  void Update() override {
    Dropdown* w = widget.get();
    const DropdownControl* c = control.get();
    if (!w || !c) return;
    // The sizes are compared first, so that the index below is valid in both lists.
    bool same = w->options.size() == c->options().size();
    for (size_t i = 0; same && i < w->options.size(); ++i) same = w->options[i].text == c->options()[i];
    if (!same) {
      w->ClearOptions();
      w->AddOptions(c->options());
    }
    // A rebuilt list sets the value again even when the numbers agree: with value 1 kept while the
    // options go from {A, B} to {A, C}, the shown text still has to turn from B to C.
    if (!same || w->value() != c->value()) {
      // With a notice, this copy would run the widget's listener and come back to the control as
      // if a person had chosen it.
      w->SetValueWithoutNotify(c->value());
      w->RefreshShownValue();
    }
  }
};

// The same one-way copy as DropdownMirror for a single number. The limits are not mirrored:
// MirroredSlider sets them once on both sides, so a later change of the control's range does not
// reach the widget.
class SliderMirror : public Component {
 public:
  Ref<Slider> widget;
  Ref<SliderControl> control;
  void Update() override {
    Slider* w = widget.get();
    const SliderControl* c = control.get();
    if (w && c && w->value() != c->value()) w->SetValueWithoutNotify(c->value());
  }
};

// The touch place/remove buttons show only in the touch mode while building; the prop remover
// only in prop mode.
class EditorPanelsView : public Component {
 public:
  Ref<GameObject> touchButtons, remover;
  Ref<SimpleVoxelUI> editor;
  void Update() override {
    // False also when the editor is unset or gone, which hides both objects and keeps the mode
    // test below from reaching through an empty reference.
    const bool building = editor && editor->isCreateMode;
    Show(touchButtons.get(), building && FP_Input::UseMobileInputStatic);
    Show(remover.get(), building && editor->currentMode == SimpleVoxelUI::BuildMode::CustomPrefab);
  }

 private:
  // Accepts null, since the remover may not have been found, and calls SetActive only on a change
  // although it is asked on every update.
  static void Show(GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
  }
};

class SliderBindings : public Component {
 public:
  void Add(SliderControl& slider, std::function<void(float)> fn) {
    tokens_.push_back(slider.onValueChanged.Subscribe(std::move(fn)));
  }

 private:
  // Owning the tokens ties the callbacks to this component, and so to the object it was added to.
  std::vector<EventToken> tokens_;
};

// The anchor is a fraction of the parent's size and `at` the offset from that point: {-70, -70}
// with kTop means 70 left of the parent's top middle and 70 below it.
Button& EditorButton(Transform& parent, const char* name, const char* caption, Vector2 at, Vector2 size,
                     Vector2 anchor) {
  Button& b = UiFactory::CreateButton(parent, name, caption);
  UiFactory::Place(b.gameObject(), at, size, anchor);
  if (auto* label = b.GetComponentInChildren<Text>()) label->fontSize = 24;
  return b;
}

Text& Caption(Transform& parent, const char* name, const char* text, Vector2 at, Vector2 anchor) {
  Text& t = UiFactory::CreateText(parent, name, text, 22);
  UiFactory::Place(t.gameObject(), at, {200, 30}, anchor);
  // Captions must not catch the clicks meant for the widgets around them.
  t.raycastTarget = false;
  return t;
}

// A toolkit dropdown mirroring a value control that lives on the same object.
DropdownControl& MirroredDropdown(Transform& parent, const char* name, Vector2 at, Vector2 anchor) {
  // Created without options: whoever owns the control fills that, and the mirror carries the list
  // over to the widget.
  Dropdown& widget = UiFactory::CreateDropdown(parent, name, {});
  UiFactory::Place(widget.gameObject(), at, {200, 44}, anchor);
  if (Text* caption = widget.captionText.get()) caption->fontSize = 22;
  widget.itemFontSize = 22;
  auto& control = widget.gameObject().AddComponent<DropdownControl>();
  auto& mirror = widget.gameObject().AddComponent<DropdownMirror>();
  mirror.widget = widget;
  mirror.control = control;
  // The only way from the widget to the control. SetValue gives notice, so subscribers hear of a
  // person's choice; the captured pointer is to a component on the widget's own object.
  widget.onValueChanged.AddListener(control, [c = &control](int v) { c->SetValue(v); });
  return control;
}

// Makes a toolkit slider and a value control on one object, both with the same range and starting
// value. Callers keep and subscribe to the returned control, not the widget.
SliderControl& MirroredSlider(Transform& parent, const char* name, float min, float max, float value, Vector2 at,
                              Vector2 anchor) {
  Slider& widget = UiFactory::CreateSlider(parent, name, min, max, value);
  UiFactory::Place(widget.gameObject(), at, {200, 30}, anchor);
  auto& control = widget.gameObject().AddComponent<SliderControl>();
  control.minValue = min;
  control.maxValue = max;
  // Set without notice, as a starting value is nobody's choice; it equals the widget's, so the
  // mirror has nothing to copy at first.
  control.SetValueWithoutNotify(value);
  auto& mirror = widget.gameObject().AddComponent<SliderMirror>();
  mirror.widget = widget;
  mirror.control = control;
  widget.onValueChanged.AddListener(control, [c = &control](float v) { c->SetValue(v); });
  return control;
}

// Null both when nothing is being previewed and when the prop carries no light, so callers test
// the result. They ask again at each slider change instead of keeping the light, because the
// preview may be another object by then.
Light* PreviewLight(const CustomPrefabSystem& props) {
  GameObject* preview = props.previewObject();
  return preview ? preview->GetComponentInChildren<Light>(true) : nullptr;
}

// Anchors as fractions of the parent, counted from its bottom left corner.
constexpr Vector2 kLeft{0, 0.5f}, kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1}, kRight{1, 0.5f}, kBottom{0.5f, 0},
    kBottomRight{1, 0};

void BuildPalette(Transform& root, const EditorParts& p) {
  Image& panel = UiFactory::CreatePanel(root, "PalettePanel");
  UiFactory::Place(panel.gameObject(), {20, -40}, {290, 620}, kLeft, {0, 0.5f});
  Transform& t = panel.transform();
  p.editor.modeDisplayText = Caption(t, "ModeText", "体素模式", {0, -24}, kTop);
  Button& voxels = EditorButton(t, "VoxelModeButton", "体素", {-70, -70}, {130, 50}, kTop);
  voxels.onClick.AddListener(p.editor, [e = &p.editor] { e->SwitchBuildMode(SimpleVoxelUI::BuildMode::Voxel); });
  Button& props = EditorButton(t, "PrefabModeButton", "预制体", {70, -70}, {130, 50}, kTop);
  props.onClick.AddListener(p.editor, [e = &p.editor] { e->SwitchBuildMode(SimpleVoxelUI::BuildMode::CustomPrefab); });
  ScrollRect& view = UiFactory::CreateScrollView(t, "MaterialList");
  // Sits 30 below the panel's middle, which leaves room at the top for the mode caption and the
  // two mode buttons.
  UiFactory::Place(view.gameObject(), {0, -30}, {270, 480}, {0.5f, 0.5f});
  // The path has to match the names CreateScrollView gives its children, since the result is used
  // directly.
  GameObject& content = view.transform().Find("Viewport/Content")->gameObject();
  // The scroll view's column layout gives way to the palette's grid.
  if (auto* column = content.GetComponent<VerticalLayoutGroup>()) column->SetEnabled(false);
  content.AddComponent<GridLayoutGroup>();
  // The editor gets the content object, not the scroll view, so that entries put under it scroll.
  p.editor.materialListParent = content;
}

void BuildToolBar(Transform& root, const EditorParts& p) {
  Image& bar = UiFactory::CreatePanel(root, "ToolBar");
  UiFactory::Place(bar.gameObject(), {0, -10}, {1300, 70}, kTop, {0.5f, 1});
  Transform& t = bar.transform();
  Button& back = EditorButton(t, "BackButton", "返回", {-600, 0}, {80, 50}, {0.5f, 0.5f});
  // The interface is looked up at the click, not while building, so it may appear later; without
  // one the click does nothing.
  back.onClick.AddListener(p.editor, [] {
    if (UiControl* ui = UiControl::Instance) ui->ReturnLobby();
  });
  Button& undo = EditorButton(t, "UndoButton", "撤回", {-500, 0}, {100, 50}, {0.5f, 0.5f});
  undo.onClick.AddListener(p.world, [w = &p.world] { w->Undo(); });
  p.editor.undoButton = undo.gameObject();
  DropdownControl& line = MirroredDropdown(t, "LineAlgorithmDropdown", {-330, 0}, {0.5f, 0.5f});
  // One dropdown serves two owners: the world reads the control, while the editor holds the object
  // that carries it.
  p.world.lineAlgorithmDropdown = line;
  p.editor.lineAlgorithmDropdown = line.gameObject();
  Button& save = EditorButton(t, "SaveButton", "保存", {-160, 0}, {120, 50}, {0.5f, 0.5f});
  // The result of SaveMap is dropped on purpose; the button itself reacts to neither success nor
  // failure.
  save.onClick.AddListener(p.editor, [e = &p.editor] { (void)e->SaveMap(); });
  p.editor.modeDropdown = MirroredDropdown(t, "ModeDropdown", {10, 0}, {0.5f, 0.5f});
  Button& flight = EditorButton(t, "FlightButton", "飞行(关)", {200, 0}, {150, 50}, {0.5f, 0.5f});
  Text* flightLabel = flight.GetComponentInChildren<Text>();
  // The same label is stored with the editor and passed to SwitchObserverMode by the click, so
  // both write to one text.
  p.editor._observerModeText = *flightLabel;
  flight.onClick.AddListener(p.editor, [e = &p.editor, flightLabel] { e->SwitchObserverMode(flightLabel); });
  SliderControl& speed = MirroredSlider(t, "FlightSpeedSlider", 1, 30, 10, {400, 0}, {0.5f, 0.5f});
  speed.gameObject().SetActive(false);  // shown while flying
  p.editor.flightSpeedSlider = speed;
  Button& cover = EditorButton(t, "CoverButton", "封面", {580, 0}, {110, 50}, {0.5f, 0.5f});
  cover.onClick.AddListener(p.editor, [e = &p.editor] { e->OpenCoverSetting(); });
}

// The cover's confirm and cancel, shown with the frame.
void BuildCoverButtons(Scene& scene, Transform& root, const EditorParts& p) {
  // A scene object of its own, outside the panels, so that hiding those does not switch the
  // component off.
  auto& shot = scene.CreateObject("CameraScreenshot").AddComponent<CameraScreenshot>();
  p.editor.cameraScreenshot = shot;
  Button& confirm = EditorButton(root, "ConfirmScreenshotButton", "确认截图", {-110, 130}, {180, 60}, kBottom);
  confirm.onClick.AddListener(p.editor, [e = &p.editor] { e->ConfirmScreenshot(); });
  Button& cancel = EditorButton(root, "CancelScreenshotButton", "取消", {110, 130}, {180, 60}, kBottom);
  cancel.onClick.AddListener(p.editor, [e = &p.editor] { e->CancelScreenshot(); });
  p.editor.coverConfirmButton = confirm.gameObject();
  p.editor.coverCancelButton = cancel.gameObject();
  confirm.gameObject().SetActive(false);
  cancel.gameObject().SetActive(false);
}

// Attaches no listeners of its own: the editor receives the controls, and the dropdowns stay empty
// until their options are filled in there.
void BuildEnvironment(Transform& root, const EditorParts& p) {
  Image& panel = UiFactory::CreatePanel(root, "EnvironmentPanel");
  // Centred 200 above the right edge's middle and 260 high, it covers 70 to 330. The prop sliders'
  // panel covers -270 to 30, which leaves a gap of 40; a taller panel has to respect that.
  UiFactory::Place(panel.gameObject(), {-20, 200}, {260, 260}, kRight, {1, 0.5f});
  Transform& t = panel.transform();
  Caption(t, "SkyCaption", "天空", {0, -20}, kTop);
  p.editor.skyboxDropdown = MirroredDropdown(t, "SkyboxDropdown", {0, -60}, kTop);
  Caption(t, "LightCaption", "光照", {0, -100}, kTop);
  p.editor.lightIntensitySlider = MirroredSlider(t, "LightIntensitySlider", 0, 2, 1, {0, -135}, kTop);
  Caption(t, "WeatherCaption", "天气", {0, -170}, kTop);
  p.editor.weatherDropdown = MirroredDropdown(t, "WeatherDropdown", {0, -210}, kTop);
}

void BuildPropSliders(Transform& root, const EditorParts& p) {
  Image& panel = UiFactory::CreatePanel(root, "PrefabSliders");
  UiFactory::Place(panel.gameObject(), {-20, -120}, {260, 300}, kRight, {1, 0.5f});
  Transform& t = panel.transform();
  CustomPrefabSystem* props = &p.props;
  const char* captions[] = {"旋转", "大小", "灯光范围", "灯光亮度"};
  // Each caption sits 26 above its slider, in the order the sliders are made below: the third is
  // at -14 - 140 = -154 and its slider at -180. Reordering one list means reordering the other.
  for (int i = 0; i < 4; ++i)
    Caption(t, ("SliderCaption" + std::to_string(i)).c_str(), captions[i], {0, -14 - 70.0f * i}, kTop);
  // The subscriptions live as long as the panel.
  auto& bindings = panel.gameObject().AddComponent<SliderBindings>();
  // Each slider drives the preview only through its control's notice, so the starting values set
  // here leave the preview alone.
  auto& rotation = MirroredSlider(t, "RotationSlider", 0, 360, 0, {0, -40}, kTop);
  bindings.Add(rotation, [props](float v) { props->SetPreviewRotationY(v); });
  auto& scale = MirroredSlider(t, "ScaleSlider", 0.5f, 3, 1, {0, -110}, kTop);
  bindings.Add(scale, [props](float v) { props->SetPreviewScale(v); });
  auto& range = MirroredSlider(t, "LightRangeSlider", 1, 30, 10, {0, -180}, kTop);
  bindings.Add(range, [props](float v) {
    if (Light* light = PreviewLight(*props)) light->range = v;
  });
  auto& intensity = MirroredSlider(t, "LightIntensityObjSlider", 0, 5, 1, {0, -250}, kTop);
  bindings.Add(intensity, [props](float v) {
    if (Light* light = PreviewLight(*props)) light->intensity = v;
  });
  // The editor keeps the controls, so values it writes to them show on the widgets through the
  // mirrors.
  p.editor.rotationSlider = rotation;
  p.editor.scaleSlider = scale;
  p.editor.lightObjRangeSlider = range;
  p.editor.lightObjIntensitySlider = intensity;
  for (SliderControl* s : {&rotation, &scale, &range, &intensity}) s->gameObject().SetActive(false);
}

// Beside the nudge buttons: how long a press waits before it repeats, and how often.
void BuildLongPressPanel(Transform& nudgePanel) {
  Image& panel = UiFactory::CreatePanel(nudgePanel, "LongPressPanel");
  // Anchored to the nudge panel's right edge with its own left edge as pivot, so it begins 10
  // beyond that panel.
  UiFactory::Place(panel.gameObject(), {10, 0}, {260, 180}, {1, 0.5f}, {0, 0.5f});
  Transform& t = panel.transform();
  auto& ui = panel.gameObject().AddComponent<LongPressAdjustUI>();
  ui.statusText = Caption(t, "StatusText", "", {0, -20}, kTop);
  ui.thresholdText = Caption(t, "ThresholdText", "", {0, -55}, kTop);
  // A plain toolkit slider without a control or mirror, as LongPressAdjustUI holds the widget
  // itself; the interval slider below is the same.
  ui.thresholdSlider = UiFactory::CreateSlider(t, "ThresholdSlider", 0.1f, 2, 0.5f);
  UiFactory::Place(ui.thresholdSlider->gameObject(), {0, -85}, {200, 26}, kTop);
  ui.intervalText = Caption(t, "IntervalText", "", {0, -120}, kTop);
  ui.intervalSlider = UiFactory::CreateSlider(t, "IntervalSlider", 0.05f, 0.5f, 0.1f);
  UiFactory::Place(ui.intervalSlider->gameObject(), {0, -150}, {200, 26}, kTop);
}

// The nudge buttons and their step, the freeze and panel toggles, the remover.
void BuildNudgePanel(Transform& root, const EditorParts& p) {
  CustomPrefabSystem& props = p.props;
  Button& freeze = EditorButton(root, "FixedPreviewButton", "固定预览", {-150, 40}, {160, 50}, kBottom);
  // The freeze and adjust buttons get no click listener here: the prop system receives their
  // objects and labels. Only the remover is given its action on the spot.
  props.toggleFixedPreviewButton = freeze.gameObject();
  props.fixedPreviewLabel = *freeze.GetComponentInChildren<Text>();
  Button& toggle = EditorButton(root, "PositionAdjustToggle", "显示微调", {30, 40}, {160, 50}, kBottom);
  props.togglePositionAdjustButton = toggle.gameObject();
  props.positionAdjustLabel = *toggle.GetComponentInChildren<Text>();
  Button& remover = EditorButton(root, "RemovePrefabButton", "删除预制体", {220, 40}, {180, 50}, kBottom);
  remover.onClick.AddListener(p.destroyer, [d = &p.destroyer] {
    // The prop in the middle of the view, where the preview aims.
    d->TryDestroyPrefab({Screen::width() / 2.0f, Screen::height() / 2.0f, 0});
  });
  Image& panel = UiFactory::CreatePanel(root, "PositionAdjustPanel");
  UiFactory::Place(panel.gameObject(), {0, 200}, {420, 180}, kBottom, {0.5f, 0});
  Transform& t = panel.transform();
  struct Nudge {
    const char* name;
    const char* caption;
    Vector2 at;
    // A pointer to a member, so one table can name both a button and the prop system field that
    // receives it.
    Ref<GameObject> CustomPrefabSystem::*field;
  };
  // One column per axis, 90 apart for buttons 80 wide, with increase above decrease. A wrong field
  // in a row would swap the buttons without any compile error, since the fields share one type.
  const Nudge nudges[] = {
      {"AddX", "X+", {-140, 40}, &CustomPrefabSystem::addXButton},
      {"ReduceX", "X-", {-140, -20}, &CustomPrefabSystem::reduceXButton},
      {"AddY", "Y+", {-50, 40}, &CustomPrefabSystem::addYButton},
      {"ReduceY", "Y-", {-50, -20}, &CustomPrefabSystem::reduceYButton},
      {"AddZ", "Z+", {40, 40}, &CustomPrefabSystem::addZButton},
      {"ReduceZ", "Z-", {40, -20}, &CustomPrefabSystem::reduceZButton},
  };
  for (const Nudge& n : nudges)
    props.*n.field = EditorButton(t, n.name, n.caption, n.at, {80, 50}, {0.5f, 0.5f}).gameObject();
  props.positionAdjustStepSlider = MirroredSlider(t, "StepSlider", 0.01f, 1, 0.1f, {0, -70}, {0.5f, 0.5f});
  props.positionAdjustPanel = panel.gameObject();
  BuildLongPressPanel(t);
  // The long-press panel is a child of this one and is hidden and shown along with it.
  panel.gameObject().SetActive(false);
}

void BuildTouchButtons(Scene& scene, Transform& root, const EditorParts& p) {
  GameObject& group = UiFactory::CreateObject(root, "TouchEditButtons");
  UiFactory::Place(group, {-40, 260}, {180, 180}, kBottomRight, {1, 0});
  Button& place = EditorButton(group.transform(), "PlaceButton", "放置", {0, 50}, {160, 70}, {0.5f, 0.5f});
  place.onClick.AddListener(p.world, [w = &p.world] { w->PlaceVoxel(); });
  Button& remove = EditorButton(group.transform(), "RemoveButton", "移除", {0, -40}, {160, 70}, {0.5f, 0.5f});
  remove.onClick.AddListener(p.world, [w = &p.world] { w->DestroyVoxel(); });
  // Starts hidden; EditorPanelsView switches it on once its conditions hold.
  group.SetActive(false);
  // Placed on a separate scene object, outside what it shows and hides and outside the panels'
  // parent, so that hiding any of those does not stop its updates.
  auto& view = scene.CreateObject("EditorPanelsView").AddComponent<EditorPanelsView>();
  view.touchButtons = group;
  view.editor = p.editor;
  // Relies on BuildNudgePanel having run with the same root and on the button's exact name; if it
  // is not found, the reference stays empty and Show skips it.
  if (Transform* remover = root.Find("RemovePrefabButton")) view.remover = remover->gameObject();
}

// Three skies beside the scene's own, the weather effects and the sun the environment controls drive.
void BuildEnvironmentEffects(Scene& scene, const EditorParts& p) {
  std::vector<std::shared_ptr<Material>> skies;
  const Color horizons[] = {{0.95f, 0.6f, 0.35f, 1}, {0.15f, 0.18f, 0.3f, 1}, {0.6f, 0.62f, 0.65f, 1}};
  for (const Color& horizon : horizons) {
    auto sky = std::make_shared<Material>(Shader::Find("Skybox/Color"));
    sky->SetColor("_HorizonColor", horizon);
    sky->SetColor("_GroundColor", horizon * 0.5f);
    skies.push_back(sky);
  }
  p.editor.skyboxCount = static_cast<int>(skies.size());
  // The callback holds its own copy of the list, which keeps the materials alive after this
  // function returns. The fallback is the sky set at this moment, so the scene's own must already
  // be in place. With three skies, 0 to 2 pick one, while -1 or 3 brings back the scene's.
  p.editor.applySkybox = [skies, fallback = RenderSettings::skybox](int k) {
    RenderSettings::skybox = k >= 0 && k < static_cast<int>(skies.size()) ? skies[k] : fallback;
  };
  Game* game = Game::Instance;
  // The skies above work without a match; the sun and the weather are stored in Game and are left
  // out when there is none.
  if (!game) return;
  if (GameObject* sun = scene.FindObject("light")) game->light = *sun;
  struct Weather {
    const char* name;
    Color colour;
    float speed, size;
    Ref<GameObject> Game::*field;
  };
  const Weather weathers[] = {{"Rain", {0.7f, 0.8f, 1, 0.6f}, 18, 0.08f, &Game::_rain},
                              {"Snow", {1, 1, 1, 0.9f}, 2, 0.15f, &Game::_snow},
                              {"DustStorm", {0.8f, 0.65f, 0.4f, 0.5f}, 8, 0.6f, &Game::_dustStorm}};
  for (const Weather& w : weathers) {
    GameObject& effect = scene.CreateObject(w.name);
    effect.transform().SetPosition({0, 25, 0});
    effect.transform().SetEulerAngles({90, 0, 0});  // the cone's axis points down
    // Switched off before the particle system is added, so the effect is set up on an inactive
    // object and does not play while the scene is built.
    effect.SetActive(false);
    auto& particles = effect.AddComponent<ParticleSystem>();
    particles.main.startColor = w.colour;
    // Equal lower and upper bounds give each particle the same speed; size and lifetime below are
    // fixed the same way.
    particles.main.startSpeed = {w.speed, w.speed};
    particles.main.startSize = {w.size, w.size};
    particles.main.startLifetime = {3, 3};
    // With a lifetime of 3, 300 a second comes to about 900 particles alive at once for an effect
    // that is switched on.
    particles.emission.rateOverTime = 300;
    particles.shape.angle = 5;
    particles.shape.radius = 30;
    particles.SetSharedMaterials({std::make_shared<Material>(Shader::Find("Particles/Alpha Blended"))});
    game->*w.field = effect;
  }
}

// Short synthetic clips: a falling knock for building, a noise burst for breaking.
AudioClipPtr EditClip(const char* name, float pitch, float noise, float seconds) {
  constexpr int kRate = 22050;
  // The length in samples, cut to a whole number: 0.2 seconds gives 4410.
  const int n = static_cast<int>(seconds * kRate);
  std::vector<int16_t> pcm(n);
  // A fixed start makes the noise, and so the clip, the same on every run.
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    // Unsigned arithmetic wraps at 32 bits, which the generator depends on; a signed type would
    // overflow with undefined behaviour.
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly. Divided by 2^24 they lie in [0, 1), then in [-1, 1):
    // a seed of 0x80000000 gives 0.5 and then 0.
    const float white = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2 - 1;
    // The phase grows with t - 2t², so the heard frequency is pitch * (1 - 4t): 320 falls to about
    // 166 at 0.12 seconds. It reaches zero at 0.25 seconds and would rise again after that, so
    // clips should stay shorter.
    const float tone = std::sin(6.2831853f * pitch * t * (1 - t * 2));
    // Down to about 0.018 after 0.1 seconds, so the clip ends near silence and its cut is not
    // heard as a click.
    const float envelope = std::exp(-t * 40);
    // For noise between 0 and 1 the two weights add up to 1, so the mix stays within -1 to 1 and
    // the sample within 12000, well inside 16 bits.
    pcm[i] = static_cast<int16_t>((tone * (1 - noise) + white * noise) * envelope * 12000);
  }
  return AudioClip::FromSamples(name, std::move(pcm), 1, kRate);
}

void BuildEditSounds(const EditorParts& p) {
  auto& source = p.world.gameObject().AddComponent<AudioSource>();
  // Not spatial: an edit sounds equally loud wherever the source's object stands.
  source.spatialBlend = 0;
  p.world.audioSource = source;
  p.world.buildVoxelClip = EditClip("build_voxel", 320, 0.2f, 0.12f);
  p.world.destroyVoxelClip = EditClip("destroy_voxel", 180, 0.8f, 0.15f);
  // Voxels and props share this one source, so a change to its settings affects both.
  p.props.audioSource = source;
  p.props.placeSound = EditClip("place_prefab", 220, 0.1f, 0.18f);
  p.props.destroySound = EditClip("destroy_prefab", 140, 0.7f, 0.2f);
}

// Gives the editor its view of the voxel world as callbacks, so the palette code asks for entries
// and sets materials without holding the world itself. Those that capture the plain pointer need
// the world alive when they are called.
void WirePalette(const EditorParts& p) {
  SimpleVoxelSystem* world = &p.world;
  // The list is made anew at each call, so it follows the library as it is then; without a library
  // it is empty.
  p.editor.materialEntries = [world] {
    std::vector<SimpleVoxelUI::PaletteMaterial> entries;
    if (!world->materialLibrary) return entries;
    for (const auto& m : world->materialLibrary->materials) {
      SimpleVoxelUI::PaletteMaterial e;
      // A material entry without a render material keeps its display name and the default texture
      // and colour.
      if (m) {
        e.displayName = m->displayName;
        if (m->material) {
          e.assetName = m->material->texture;
          e.color = m->material->color;
        }
      } else {
        e.color = {0.5f, 0.5f, 0.5f, 1};  // a hole in the library
      }
      // Pushed for holes too, because an entry's position is the index given to
      // SetCurrentMaterial: in {A, hole, B}, skipping the hole would make B pick index 1 instead
      // of 2.
      entries.push_back(e);
    }
    return entries;
  };
  p.editor.setCurrentMaterial = [world](int i) { world->SetCurrentMaterial(i); };
  p.editor.setVoxelAids = [world](bool on) {
    world->SetPreviewEnabled(on);
    world->SetHighlightEnabled(on);
  };
  // Holds a Ref where the other callbacks hold a plain pointer, so it can still be asked once the
  // world is gone and then answers false.
  p.editor.hasVoxelWorld = [w = Ref<SimpleVoxelSystem>(*world)] { return static_cast<bool>(w); };
  p.editor.currentMaterial = [world] { return world->currentMaterialIndex; };
}

}  // namespace

void BuildEditorPanels(Scene& scene, const EditorParts& p) {
  BuildEnvironmentEffects(scene, p);
  BuildEditSounds(p);
  WirePalette(p);
  // Above the match's canvas, so that the editor's widgets take the clicks first.
  Canvas& canvas = UiFactory::CreateCanvas(scene, "EditorCanvas", 5);
  Transform& root = canvas.transform();
  // One parent for the building panels, so that switching a single object shows or hides them
  // together.
  GameObject& building = UiFactory::CreateObject(root, "EditorPanels");
  // Stretched over the whole canvas, so the anchors used by the panels mean the canvas's edges.
  RectTransform::Ensure(building).Stretch();
  Transform& b = building.transform();
  BuildPalette(b, p);
  BuildToolBar(b, p);
  BuildEnvironment(b, p);
  BuildPropSliders(b, p);
  BuildNudgePanel(b, p);
  BuildTouchButtons(scene, b, p);
  BuildCoverButtons(scene, b, p);
  // Hides the panels beneath without changing their own active flags, so the cover buttons and
  // sliders switched off above stay off when the parent is shown.
  building.SetActive(false);  // create mode shows it
  p.editor.vocels.push_back(building);
  // The switch shows in both modes once the map is ready (the world shows it).
  Button& sw = EditorButton(root, "SwitchModeButton", "试玩", {-20, -10}, {140, 60}, kTopRight);
  // Placed a second time because EditorButton passes no pivot: here the button's own top right
  // corner has to sit 20 left of and 10 below the canvas corner, which keeps the whole button on
  // screen.
  UiFactory::Place(sw.gameObject(), {-20, -10}, {140, 60}, kTopRight, {1, 1});
  sw.onClick.AddListener(p.editor, [e = &p.editor] { e->SwitchMode(); });
  // A child of the canvas root, not of the building panels, so hiding those while playing leaves
  // the way back to editing.
  p.editor.switchModeButton = sw.gameObject();
  p.editor.switchModeText = *sw.GetComponentInChildren<Text>();
  sw.gameObject().SetActive(false);
}

}  // namespace app
