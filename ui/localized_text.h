// Localized labels: a label's authored text is its key; the label shows the key's text in the
// current language and follows every language change. Labels enabled before the manager exists
// wait for it, one check per frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "ui/localization_manager.h"

class LocalizedText : public engine::Component {
 public:
  engine::Ref<engine::Text> _uiText;  // same object, else the first among its children
  std::string _chineseKey;            // empty at enabling: taken from the label's text

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void SetKeyAndRefresh(std::optional<std::string_view> chineseKey);
  std::string GetCurrentText() const;
  void SetText(std::string value);
  void ApplyLocalization();
  void OnLanguageChanged(LanguageType newLang);

 private:
  void RegisterAndApply();
  engine::Routine WaitForManager();
  engine::RoutineHandle waitManagerCoroutine;
  engine::EventToken registration_;
};

class LocalizedTextArray : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Text>> texts;
  std::vector<std::string> _cachedKeys;  // captured from the labels' texts the first time

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void SetTextsAndRefresh(std::vector<engine::Ref<engine::Text>> newTexts);
  void ForceRefresh() { RefreshAllTexts(); }
  void OnLanguageChanged(LanguageType) { RefreshAllTexts(); }
  void RefreshAllTexts();

 private:
  void RegisterAndRefresh();
  engine::Routine WaitForManager();
  engine::RoutineHandle _waitManagerCoroutine;
  engine::EventToken registration_;
  bool keysCaptured_ = false;
};
