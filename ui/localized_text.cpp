/*
 * Keeps labels translated by remembering their authored text as the key and looking it up again on
 * each language change. Both components follow the same path: enabling subscribes to the manager's
 * event and translates at once, or starts a routine that waits for the manager and then does the
 * same. An array skips this while the manager is closed. Disabling stops the routine and drops the
 * subscription. They differ on an empty key: a single label keeps its text, while an array clears
 * it.
 */
#include "ui/localized_text.h"

// ---------------------------------------------------------------------------------------------
// LocalizedText

void LocalizedText::Awake() {
  engine::Text* label = GetComponent<engine::Text>();
  if (!label) label = GetComponentInChildren<engine::Text>(/*includeInactive=*/true);
  _uiText = label;
}

void LocalizedText::OnEnable() {
  engine::Text* label = _uiText.get();
  if (!label) return;
  // Taken once while the label still shows its authored text; reading it at each enabling would
  // turn a translation into the key.
  if (_chineseKey.empty()) _chineseKey = label->text();
  RegisterAndApply();
}

void LocalizedText::OnDisable() {
  if (waitManagerCoroutine) StopRoutine(waitManagerCoroutine);
  waitManagerCoroutine = {};
  registration_.Reset();
}

void LocalizedText::RegisterAndApply() {
  LocalizationManager* manager = LocalizationManager::Instance;
  if (!manager) {
    if (!waitManagerCoroutine) waitManagerCoroutine = StartRoutine(WaitForManager());
    return;
  }
  registration_.Reset();  // never registered twice
  registration_ = manager->onLanguageChanged.Subscribe([this](LanguageType lang) { OnLanguageChanged(lang); });
  // The language may have changed while this label was disabled and not subscribed.
  ApplyLocalization();
}

engine::Routine LocalizedText::WaitForManager() {
  while (!LocalizationManager::Instance) co_await engine::NextFrame();
  // This routine is ending, so its handle must not look like a running wait.
  waitManagerCoroutine = {};
  RegisterAndApply();
}

void LocalizedText::SetKeyAndRefresh(std::optional<std::string_view> chineseKey) {
  _chineseKey = std::string(chineseKey.value_or(""));
  ApplyLocalization();
}

std::string LocalizedText::GetCurrentText() const {
  engine::Text* label = _uiText.get();
  return label ? label->text() : std::string();
}

void LocalizedText::SetText(std::string value) {
  if (engine::Text* label = _uiText.get()) label->SetText(std::move(value));
}

void LocalizedText::ApplyLocalization() {
  if (_chineseKey.empty()) return;
  LocalizationManager* manager = LocalizationManager::Instance;
  SetText(manager ? TranslateLines(*manager, _chineseKey) : _chineseKey);
}

// The argument is not needed: the lookup reads the manager's language, which is set before the
// event.
void LocalizedText::OnLanguageChanged(LanguageType) { ApplyLocalization(); }

// ---------------------------------------------------------------------------------------------
// LocalizedTextArray

void LocalizedTextArray::Start() { RegisterAndRefresh(); }

void LocalizedTextArray::OnEnable() { RegisterAndRefresh(); }

void LocalizedTextArray::OnDisable() {
  if (_waitManagerCoroutine) StopRoutine(_waitManagerCoroutine);
  _waitManagerCoroutine = {};
  registration_.Reset();
}

void LocalizedTextArray::RegisterAndRefresh() {
  LocalizationManager* manager = LocalizationManager::Instance;
  if (manager && !manager->open) return;
  if (!manager) {
    if (!_waitManagerCoroutine) _waitManagerCoroutine = StartRoutine(WaitForManager());
    return;
  }
  // Start and OnEnable both come here; dropping the old subscription keeps it at one.
  registration_.Reset();
  registration_ = manager->onLanguageChanged.Subscribe([this](LanguageType lang) { OnLanguageChanged(lang); });
  RefreshAllTexts();
}

engine::Routine LocalizedTextArray::WaitForManager() {
  while (!LocalizationManager::Instance) co_await engine::NextFrame();
  _waitManagerCoroutine = {};
  RegisterAndRefresh();
}

void LocalizedTextArray::SetTextsAndRefresh(std::vector<engine::Ref<engine::Text>> newTexts) {
  texts = std::move(newTexts);
  _cachedKeys.clear();
  // Needed even for a list of the same length, which the size check in RefreshAllTexts would not
  // notice.
  keysCaptured_ = false;
  RefreshAllTexts();
}

void LocalizedTextArray::RefreshAllTexts() {
  if (texts.empty()) return;
  if (!keysCaptured_ || _cachedKeys.size() != texts.size()) {
    _cachedKeys.clear();
    // An empty reference still gets a key, so that _cachedKeys[i] belongs to texts[i].
    for (const auto& label : texts) _cachedKeys.push_back(label ? label->text() : std::string());
    keysCaptured_ = true;
  }
  LocalizationManager* manager = LocalizationManager::Instance;
  for (size_t i = 0; i < texts.size(); ++i) {
    engine::Text* label = texts[i].get();
    if (!label) continue;
    const std::string& key = _cachedKeys[i];
    if (key.empty()) label->SetText("");
    else label->SetText(manager ? TranslateLines(*manager, key) : key);
  }
}
