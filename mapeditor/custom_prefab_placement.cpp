// The prop preview under the line of sight, its freezing and nudging, and placing copies of it.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/simple_voxel_ui.h"
#include "ui/control_values.h"
#include "ui/ui_control.h"

using engine::GameObject;
using engine::Vector3;

namespace {

// Halves go to the even integer, as the grid of a forceGridSnap prop expects.
float RoundHalfEven(float v) { return std::nearbyint(v); }
// Each axis is rounded on its own: (0.5, 1.5, -2.5) becomes (0, 2, -2).
Vector3 RoundHalfEven(const Vector3& v) { return {RoundHalfEven(v.x), RoundHalfEven(v.y), RoundHalfEven(v.z)}; }

// A position as the logs show it: "(x, y, z)" with two decimals.
std::string V(const Vector3& v) { return engine::Format("({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z); }

engine::Quaternion Yaw(float degrees) { return engine::Quat::Euler(0, degrees, 0); }

engine::Light* FirstLight(GameObject& go) { return go.GetComponentInChildren<engine::Light>(true); }

void Tip(const std::string& text) {
  if (UiControl::Instance) UiControl::Instance->ShowTip(text);
}

// The see-through form of a material, for the preview and a highlighted prop.
engine::MaterialPtr Transparent(const engine::Material& from, float alpha) {
  // Works on a copy, so the source and the objects sharing it keep their colour and blending.
  auto m = std::make_shared<engine::Material>(from);
  engine::Color c = m->color();
  c.a = alpha;
  m->SetColor(c);
  m->blend = engine::MaterialBlend::Alpha;
  m->renderQueue = 3000;
  return m;
}

// The editor is in create mode and builds props.
bool PropModeOn() {
  // False as well while there is no editor interface.
  const SimpleVoxelUI* ui = SimpleVoxelUI::Instance;
  return ui && ui->isCreateMode && ui->currentMode == SimpleVoxelUI::BuildMode::CustomPrefab;
}

}  // namespace

// A snapped prop ignores its gridOffset: a target of (1.4, 2, 0.5) gives (1, 2, 0). Without
// snapping the target keeps its fractions and the offset is added.
Vector3 CustomPrefabSystem::Snap(const CustomPrefabInfo& info, Vector3 target) {
  return info.forceGridSnap ? RoundHalfEven(target) : target + info.gridOffset;
}

void CustomPrefabSystem::Update() {
  if (currentPrefabIndex < 0 || !PropModeOn()) return;
  // Handled before the preview is placed, so that a step made by a held button shows in the same
  // frame. Outside prop mode, or with nothing selected, a held button makes no steps.
  HandleLongPressAdjustment();
  if (isFixedPreview_) ShowPreviewAt(fixedPreviewPosition_ + positionOffset);
  else SyncPreviewWithHighlight();
}

// The system lives as long as its scene, which takes the preview and the props with it.
void CustomPrefabSystem::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// Lit and see-through when the shader exists, else unlit, else the interface's shader.
void CustomPrefabSystem::CreatePreviewMaterial() {
  // The first shader found wins. With none found no base material is made, and PreviewMaterialFor
  // falls back to see-through copies of the props' own materials.
  for (const char* name : {"Custom/LitVertexColor", "Unlit/Color", "UI/Default"}) {
    engine::ShaderPtr shader = engine::Shader::Find(name);
    if (!shader) continue;
    auto m = std::make_shared<engine::Material>(shader);
    m->name = "PreviewMaterial";
    m->blend = engine::MaterialBlend::Alpha;
    m->renderQueue = 3000;
    m->SetColor(validPlacementColor);
    previewMaterial_ = m;
    engine::Log::Info(std::string("创建预览材质: ") + name);
    return;
  }
}

// By the prop's own shader: particles and sprites blend already and stay; unlit and transparent
// ones become see-through copies of themselves; lit ones take the base with their texture.
engine::MaterialPtr CustomPrefabSystem::PreviewMaterialFor(const engine::MaterialPtr& own) const {
  // Lowered so that the search ignores case: "Unlit/Color" matches "unlit". A slot without a
  // material gives an empty name, matches nothing and gets the base.
  std::string shader = own && own->shader ? own->shader->name() : "";
  std::transform(shader.begin(), shader.end(), shader.begin(), [](unsigned char c) { return std::tolower(c); });
  auto has = [&](const char* part) { return shader.find(part) != std::string::npos; };
  if (own && (has("particle") || has("sprites"))) return own;
  if (!previewMaterial_ || has("unlit") || has("transparent")) return Transparent(own ? *own : engine::Material(), 0.5f);
  // A fresh copy for each slot, because the texture set below would otherwise show on the other
  // slots too.
  auto m = std::make_shared<engine::Material>(*previewMaterial_);
  if (own && own->mainTexture()) m->SetMainTexture(own->mainTexture());
  return m;
}

void CustomPrefabSystem::SetCurrentPrefab(int index) {
  // An index without an entry deselects: the preview goes and the index becomes -1, which stops
  // Update.
  const CustomPrefabInfo* info = GetPrefabInfo(index);
  if (!info) {
    ClearPreview();
    currentPrefabIndex = -1;
    return;
  }
  currentPrefabIndex = index;
  if (!info->prefab) return;
  Tip(info->displayName);
  ClearPreview();
  GameObject& preview = engine::Instantiate(info->prefab);
  preview.SetName("Preview_" + preview.name());
  const auto renderers = preview.GetComponentsInChildren<engine::Renderer>(true);
  for (auto* r : renderers) {
    std::vector<engine::MaterialPtr> mats;
    for (const auto& m : r->sharedMaterials()) mats.push_back(PreviewMaterialFor(m));
    r->SetSharedMaterials(std::move(mats));
  }
  engine::Log::Info(engine::Format("预览对象材质设置完成 - 渲染器数量: {0}", static_cast<int>(renderers.size())));
  // The preview must not take part in physics: with its colliders on, the placing ray could hit
  // the preview itself, and a body that is not kinematic would be moved by gravity.
  for (auto* c : preview.GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(false);
  for (auto* b : preview.GetComponentsInChildren<engine::Rigidbody>(true)) b->SetIsKinematic(true);
  preview_ = preview;
  isPreviewActive = true;
  currentRotation = 0;
  currentScale = info->defaultScale;
  preview.transform().SetLocalScale(currentScale);
  // These two act on the new preview, so they come after preview_ is set: without one
  // SetFixedPreview just warns and would leave a frozen state from the last prop.
  ResetPositionOffset();
  SetFixedPreview(false);
  UpdateButtonVisibilityByMode();
}

void CustomPrefabSystem::ClearPreview() {
  // Removed at once, so the old preview is gone before SetCurrentPrefab creates the next. The
  // selected index and the offset are left to the callers.
  if (GameObject* p = preview_.get()) gameObject().scene().DestroyImmediate(*p);
  preview_ = {};
  isPreviewActive = false;
}

void CustomPrefabSystem::SetPreviewRotationY(float degrees) {
  // Stored even without a preview, since ShowPreviewAt and PlacePrefab turn the prop by this
  // value. The angle is absolute, not added to the last one.
  currentRotation = degrees;
  if (GameObject* p = preview_.get()) p->transform().SetRotation(Yaw(degrees));
}

void CustomPrefabSystem::SetPreviewScale(float s) {
  const CustomPrefabInfo* info = GetCurrentPrefabInfo();
  // The factor applies to the default scale, not the current one, so repeated calls do not add up.
  // With a default height of 1, a factor of 2 raises the preview by (2 - 1) / 2 = 0.5; the same
  // call again changes the height by 0 and raises nothing.
  const Vector3 base = info ? info->defaultScale : Vector3{1, 1, 1};
  const float oldHeight = currentScale.y;
  currentScale = base * s;
  GameObject* p = preview_.get();
  if (!p) return;
  p->transform().SetLocalScale(currentScale);
  // Raised by half the change of its height, so that a prop standing on its centre stays on the ground.
  p->transform().SetPosition(p->transform().position() + Vector3{0, (currentScale.y - oldHeight) / 2, 0});
}

void CustomPrefabSystem::ShowPreviewAt(const Vector3& at) {
  GameObject* p = preview_.get();
  if (!p) return;
  // Brings back a preview that SyncPreviewWithHighlight hid when the line of sight met nothing.
  p->SetActive(true);
  p->transform().SetPositionAndRotation(at, Yaw(currentRotation));
  p->transform().SetLocalScale(currentScale);
}

// Casts a ray along the camera's view and takes two things from it: the nearest placed prop, which
// is highlighted, and the nearest point on anything else. One of the two points becomes the
// preview's place.
void CustomPrefabSystem::SyncPreviewWithHighlight() {
  GameObject* preview = preview_.get();
  const engine::Camera* camera = engine::Camera::main();  // the frame's camera: the player's once placed
  if (!preview || !camera) return;
  const engine::Transform& eye = camera->transform();
  Vector3 forward = eye.forward();
  // Normalizing a zero vector would divide by zero and pass NaN on to the ray.
  forward = glm::length(forward) <= 0.00001f ? Vector3{0, 0, 0} : glm::normalize(forward);
  std::vector<engine::RaycastHit> hits =
      engine::Physics::RaycastAll(eye.position(), forward, maxPlaceDistance, groundLayerMask);
  // The loop keeps the first hit of each kind, so the hits must run from near to far.
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
  GameObject* propHit = nullptr;
  std::optional<Vector3> propPoint, groundPoint;
  for (const engine::RaycastHit& hit : hits) {
    GameObject* root = nullptr;
    // Climbs from the object hit to its ancestors, so a collider on a child counts for the whole
    // prop.
    for (engine::Transform* t = hit.transform(); t && !root; t = t->parent())
      if (placedRoots_.contains(&t->gameObject())) root = &t->gameObject();
    if (root && !propPoint) {
      propHit = root;
      propPoint = hit.point;
    } else if (!root && !groundPoint) {
      groundPoint = hit.point;
    }
  }
  // The old prop gets its materials back before the new one is faded. A prop that stays in sight
  // is skipped by both lines, so its materials are not rebuilt each frame.
  if (GameObject* old = highlighted_.get(); old && old != propHit) SetPrefabAlpha(*old, 1);
  if (propHit && propHit != highlighted_.get()) SetPrefabAlpha(*propHit, 0.4f);
  highlighted_ = propHit ? engine::Ref<GameObject>(*propHit) : engine::Ref<GameObject>();
  // A prop on the ray goes before the ground whatever the distances: with ground at 3 and a prop
  // at 5, the prop's point is the target. This lets props be stacked on each other.
  const std::optional<Vector3> target = propPoint ? propPoint : groundPoint;
  if (!target) {
    preview->SetActive(false);
    return;
  }
  const CustomPrefabInfo* info = GetCurrentPrefabInfo();
  const Vector3 at = info ? Snap(*info, *target) : *target;
  ShowPreviewAt(at + positionOffset);
  // Kept without the offset, because PlacePrefab and the nudge methods add it themselves.
  lastPreviewPos = at;
}

// Alpha 1 hands the prop its own materials back; below it, see-through copies of them.
void CustomPrefabSystem::SetPrefabAlpha(GameObject& prop, float alpha) {
  for (auto* r : prop.GetComponentsInChildren<engine::Renderer>(true)) {
    auto own = ownMaterials_.find(r);
    if (alpha >= 1) {
      if (own != ownMaterials_.end()) {
        r->SetSharedMaterials(own->second);
        // Dropping the entry lets the next fade save whatever materials the renderer has by then.
        ownMaterials_.erase(own);
      }
      continue;
    }
    // The prop's own materials are saved on the first fade only. Later fades start again from the
    // saved ones, so the alpha does not build on an earlier see-through copy.
    if (own == ownMaterials_.end()) own = ownMaterials_.emplace(r, r->sharedMaterials()).first;
    std::vector<engine::MaterialPtr> seeThrough;
    for (const auto& m : own->second) seeThrough.push_back(Transparent(m ? *m : engine::Material(), alpha));
    r->SetSharedMaterials(std::move(seeThrough));
  }
}

// A placed prop needs a working collider, or the rays that highlight and remove props would pass
// through it. Colliders the prefab carries switched off are turned on; a box is added when there
// are none.
GameObject& CustomPrefabSystem::EnsureColliders(GameObject& prop) {
  const auto colliders = prop.GetComponentsInChildren<engine::Collider>(true);
  if (colliders.empty()) {
    prop.AddComponent<engine::BoxCollider>();
    engine::Log::Info("为预制体 " + prop.name() + " 添加了BoxCollider");
    return prop;
  }
  for (auto* c : colliders) c->SetEnabled(true);
  engine::Log::Info(engine::Format("预制体 {0} 已有 {1} 个碰撞体", prop.name(), static_cast<int>(colliders.size())));
  return prop;
}

void CustomPrefabSystem::PlacePrefab() {
  GameObject* preview = preview_.get();
  const CustomPrefabInfo* info = GetCurrentPrefabInfo();
  if (!preview || !info || !info->prefab) return;
  // The same sum at which Update shows the preview in either mode.
  Vector3 at = (isFixedPreview_ ? fixedPreviewPosition_ : lastPreviewPos) + positionOffset;
  // Rounded again after the offset, since a nudge can take a snapped prop off the grid: 3 + 0.3
  // goes back to 3.
  if (info->forceGridSnap) at = RoundHalfEven(at);
  // Built from the prefab and not copied from the preview, whose materials are replaced and whose
  // colliders are off.
  GameObject& prop = BuildAt(info->prefab, at, Yaw(currentRotation), currentScale);
  // The count is read before the prop is added below, so with none placed yet the name ends in
  // "_0".
  prop.SetName(info->displayName + "_" + std::to_string(GetAllPlacedPrefabs().size()));
  prop.isStatic = true;
  EnsureColliders(prop);
  // The light follows the preview's range and intensity, so a change made there carries over;
  // props without a light skip this.
  if (engine::Light* from = FirstLight(*preview))
    if (engine::Light* to = FirstLight(prop)) {
      to->range = from->range;
      to->intensity = from->intensity;
    }
  AddPlacedPrefab(prop);
  PlaySound(placeSound);
  engine::Log::Info(engine::Format("摆放预制体: {0} 在位置 {1} (偏移: {2}, 模式: {3})", prop.name(), V(at), V(positionOffset),
                                   isFixedPreview_ ? "固定预览模式" : "跟随相机模式"));
}

void CustomPrefabSystem::SetEnabled(bool enabled) {
  // Switching on needs no work here: a preview appears with the next SetCurrentPrefab.
  if (enabled) return;
  ClearPreview();
  // The highlighted prop gets its materials back before the reference is dropped; after that
  // SyncPreviewWithHighlight would no longer know to restore it.
  if (GameObject* h = highlighted_.get()) SetPrefabAlpha(*h, 1);
  highlighted_ = {};
  ResetPositionOffset();
  currentPrefabIndex = -1;
}

void CustomPrefabSystem::SetAllPlacedPrefabEditMode(bool editor) {
  const auto props = GetAllPlacedPrefabs();
  for (GameObject* prop : props)
    if (auto* item = prop->GetComponent<customPrefabItem>()) item->ChangeMode(editor);
  engine::Log::Info(engine::Format("[CustomPrefabSystem] SetAllPlacedPrefabEditMode({0}), 影响预制体数量: {1}",
                                   editor ? "True" : "False", static_cast<int>(props.size())));
}

// ---------------------------------------------------------------------------------------------
// Freezing and the nudge panel

// The toggle and the setter differ only in their words.
void CustomPrefabSystem::ToggleFixedPreview() {
  FreezePreview(!isFixedPreview_, "切换", "启用固定预览模式，位置: {0}", "切换到跟随相机预览模式");
}

void CustomPrefabSystem::SetFixedPreview(bool fixed) {
  FreezePreview(fixed, "设置", "设置固定预览模式，位置: {0}", "设置跟随相机预览模式");
}

// Shared by the toggle and the setter. Without a preview there is no position to hold, so the
// state stays as it was and a warning is logged. Freezing stores where the preview stands at that
// moment, and from then on the camera no longer moves it.
void CustomPrefabSystem::FreezePreview(bool fixed, const char* verb, const char* onLog, const char* offLog) {
  GameObject* p = preview_.get();
  if (!p) {
    engine::Log::Warning(std::string("没有活动的预览对象，无法") + verb + "固定预览");
    return;
  }
  isFixedPreview_ = fixed;
  if (fixed) fixedPreviewPosition_ = p->transform().position();
  engine::Log::Info(fixed ? engine::Format(onLog, V(fixedPreviewPosition_)) : std::string(offLog));
  ShowToggles();
}

void CustomPrefabSystem::ShowToggles() {
  if (auto* t = fixedPreviewLabel.get()) {
    // The label names what the next press does, not the present state: a frozen preview offers to
    // unfreeze.
    t->SetText(isFixedPreview_ ? "取消固定" : "固定预览");
    t->color = isFixedPreview_ ? activeColor : inactiveColor;
  }
  if (auto* t = positionAdjustLabel.get()) {
    t->SetText(isPositionAdjustActive_ ? "隐藏微调" : "显示微调");
    t->color = isPositionAdjustActive_ ? activeColor : inactiveColor;
  }
}

void CustomPrefabSystem::TogglePositionAdjustPanel() { SetPositionAdjustPanelActive(!isPositionAdjustActive_); }

void CustomPrefabSystem::SetPositionAdjustPanelActive(bool active) {
  // Recorded even when no panel is set, so the label still follows the toggle.
  isPositionAdjustActive_ = active;
  if (auto* panel = positionAdjustPanel.get()) panel->SetActive(active);
  ShowToggles();
}

void CustomPrefabSystem::UpdateButtonVisibilityByMode() {
  // Leaving prop mode closes the panel along with the buttons; entering it shows the buttons but
  // does not open the panel.
  const bool show = PropModeOn();
  for (auto* b : {toggleFixedPreviewButton.get(), togglePositionAdjustButton.get()})
    if (b) b->SetActive(show);
  if (!show)
    if (auto* panel = positionAdjustPanel.get()) panel->SetActive(false);
}

// ---------------------------------------------------------------------------------------------
// Nudging and press-and-hold

void CustomPrefabSystem::AdjustPositionOffset(const Vector3& direction) {
  if (!preview_) {
    engine::Log::Warning("没有活动的预览对象，无法调整位置");
    return;
  }
  // The steps add up: with a step of 0.1, three presses towards +x give an offset of 0.3 on x.
  positionOffset += direction * positionAdjustStep;
  ShowPreviewAt(lastPreviewPos + positionOffset);
  engine::Log::Info(engine::Format("调整位置偏移: {0} * {1} = {2}", V(direction), positionAdjustStep, V(positionOffset)));
}

void CustomPrefabSystem::SetPositionOffset(const Vector3& offset) {
  // Replaces the offset instead of adding to it. Without a preview the value is still kept.
  positionOffset = offset;
  ShowPreviewAt(lastPreviewPos + positionOffset);
}

void CustomPrefabSystem::ResetPositionOffset() {
  positionOffset = {0, 0, 0};
  if (GameObject* p = preview_.get()) p->transform().SetPosition(lastPreviewPos);
  engine::Log::Info("重置位置偏移量");
}

void CustomPrefabSystem::ManualResetPositionOffset() {
  ResetPositionOffset();
  engine::Log::Info("手动重置位置偏移量");
}

void CustomPrefabSystem::SetPositionAdjustStep(float step) {
  positionAdjustStep = std::clamp(step, minPositionAdjustStep, maxPositionAdjustStep);
  // Set without notifying, so the slider does not send the value back through
  // OnPositionAdjustStepChanged.
  if (auto* s = positionAdjustStepSlider.get()) s->SetValueWithoutNotify(positionAdjustStep);
}

void CustomPrefabSystem::OnPositionAdjustStepChanged(float step) {
  // Not clamped here, because the slider's range was set to the same limits in StartMap.
  positionAdjustStep = step;
  engine::Log::Info(engine::Format("位置调整步长已更新: {0}", step));
}

void CustomPrefabSystem::OnButtonPointerDown(const Vector3& direction) {
  if (!preview_) return;
  AdjustPositionOffset(direction);
  isLongPressActive_ = true;
  longPressDirection_ = direction;
  // The press itself has made the first step, and both clocks start now. With a threshold of 0.5
  // and an interval of 0.1, a press at 10 s steps at once, again at 10.5 and then at 10.6, each on
  // the first frame at or past that time.
  longPressStartTime_ = lastLongPressTime_ = engine::Time::time();
}

void CustomPrefabSystem::OnButtonPointerUp() {
  // A pointer leaving a button that was not held also arrives here, and then nothing is logged.
  if (isLongPressActive_)
    engine::Log::Info(engine::Format("按钮抬起，长按持续时间: {0:F2}秒", engine::Time::time() - longPressStartTime_));
  isLongPressActive_ = false;
  longPressDirection_ = {0, 0, 0};
}

void CustomPrefabSystem::HandleLongPressAdjustment() {
  if (!isLongPressActive_ || longPressDirection_ == Vector3{0, 0, 0}) return;
  const float now = engine::Time::time();
  // Both waits must be over. At most one step is made per frame, so steps missed in a long frame
  // are not made up.
  if (now - longPressStartTime_ < longPressThreshold || now - lastLongPressTime_ < longPressInterval) return;
  AdjustPositionOffset(longPressDirection_);
  lastLongPressTime_ = now;
  engine::Log::Info(engine::Format("长按持续调整: {0}, 持续时间: {1:F2}秒", V(longPressDirection_), now - longPressStartTime_));
}

void CustomPrefabSystem::WireNudgeButton(GameObject* button, Vector3 direction) {
  if (!button) return;
  // An existing trigger is reused, which keeps the entries it already has.
  auto* trigger = button->GetComponent<engine::EventTrigger>();
  if (!trigger) trigger = &button->AddComponent<engine::EventTrigger>();
  // The direction is captured by value, since the listener runs long after this call has returned.
  trigger->Add(engine::EventTriggerType::PointerDown).AddListener(*this, [this, direction](engine::BaseEventData&) {
    OnButtonPointerDown(direction);
  });
  // Leaving the button ends the hold as well; otherwise a pointer dragged off it could go on
  // nudging.
  for (auto type : {engine::EventTriggerType::PointerUp, engine::EventTriggerType::PointerExit})
    trigger->Add(type).AddListener(*this, [this](engine::BaseEventData&) { OnButtonPointerUp(); });
}

void CustomPrefabSystem::StartMap() {
  // Claimed before the camera check, so other components find the system even when the rest of the
  // setup is skipped.
  engine::ClaimSingleton(this, Instance);
  engine::Log::Info("CustomPrefabSystem.StartMap");
  if (!engine::Camera::main()) {
    engine::Log::Error("无法找到主相机！");
    return;
  }
  // Comes before a prop is selected, as SetCurrentPrefab builds the preview's materials from it.
  CreatePreviewMaterial();
  WireNudgeButton(addXButton.get(), {1, 0, 0});
  WireNudgeButton(reduceXButton.get(), {-1, 0, 0});
  WireNudgeButton(addYButton.get(), {0, 1, 0});
  WireNudgeButton(reduceYButton.get(), {0, -1, 0});
  WireNudgeButton(addZButton.get(), {0, 0, 1});
  WireNudgeButton(reduceZButton.get(), {0, 0, -1});
  if (auto* s = positionAdjustStepSlider.get()) {
    s->minValue = minPositionAdjustStep;
    s->maxValue = maxPositionAdjustStep;
    // The value goes in after the range and before the subscription, so the setup does not report
    // a step change.
    s->SetValueWithoutNotify(positionAdjustStep);
    stepSliderToken_ = s->onValueChanged.Subscribe([this](float v) { OnPositionAdjustStepChanged(v); });
  }
  if (auto* b = toggleFixedPreviewButton.get())
    if (auto* button = b->GetComponent<engine::Button>())
      button->onClick.AddListener(*this, [this] { ToggleFixedPreview(); });
  if (auto* b = togglePositionAdjustButton.get())
    if (auto* button = b->GetComponent<engine::Button>())
      button->onClick.AddListener(*this, [this] { TogglePositionAdjustPanel(); });
  // Brings the labels and buttons in line with the starting state, which no click has set yet.
  ShowToggles();
  UpdateButtonVisibilityByMode();
}
