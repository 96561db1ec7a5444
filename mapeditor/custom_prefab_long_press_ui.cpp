/*
 * Ties two sliders to the hold threshold and repeat interval of CustomPrefabSystem and shows both
 * values and the hold state as text. Start looks the system up once, so its Instance must be set
 * by then; otherwise the panel stays idle. A slider move writes to the system and refreshes the
 * labels at once, while the hold state is polled in Update.
 */
#include "mapeditor/custom_prefab_long_press_ui.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "mapeditor/custom_prefab_system.h"

void LongPressAdjustUI::Start() {
  CustomPrefabSystem* system = CustomPrefabSystem::Instance;
  if (!system) {
    engine::Log::Warning("未找到CustomPrefabSystem实例");
    return;
  }
  system_ = *system;
  if (auto* s = thresholdSlider.get()) {
    s->SetMinValue(0.1f);
    s->SetMaxValue(2.0f);
    s->SetValueWithoutNotify(system->longPressThreshold);
    // Added after the range and value are set, so the setup itself writes nothing back to the
    // system.
    s->onValueChanged.AddListener(*this, [this](float v) {
      if (auto* p = system_.get()) p->SetLongPressThreshold(v);
      UpdateUI();
    });
  }
  if (auto* s = intervalSlider.get()) {
    s->SetMinValue(0.05f);
    s->SetMaxValue(0.5f);
    s->SetValueWithoutNotify(system->longPressInterval);
    s->onValueChanged.AddListener(*this, [this](float v) {
      if (auto* p = system_.get()) p->SetLongPressInterval(v);
      UpdateUI();
    });
  }
  UpdateUI();
}

void LongPressAdjustUI::Update() {
  const CustomPrefabSystem* system = system_.get();
  if (system && system->IsLongPressActive() != shownActive_) UpdateUI();
}

void LongPressAdjustUI::UpdateUI() {
  const CustomPrefabSystem* system = system_.get();
  if (!system) return;
  // Remembered for Update, which rebuilds the labels when the state differs from this.
  shownActive_ = system->IsLongPressActive();
  if (auto* t = statusText.get()) {
    t->SetText(engine::Format("长按状态: {0}", shownActive_ ? "激活中" : "未激活"));
    t->color = shownActive_ ? activeColor : inactiveColor;
  }
  if (auto* t = thresholdText.get()) t->SetText(engine::Format("阈值: {0:F2}s", system->longPressThreshold));
  if (auto* t = intervalText.get()) t->SetText(engine::Format("间隔: {0:F2}s", system->longPressInterval));
}
