/*
 * Turns Chinese source texts into the chosen language and falls back to the source text whenever a
 * table, row or slot is missing. A lookup runs from the manager to LocalizationData, which finds
 * the row through a lazily built index and lets the row pick its slot. Awake reads the stored
 * language and the JSON table, and Start then fills the dropdown. A language change is stored
 * first and announced afterwards, so listeners that look their texts up again already get the new
 * language.
 */
#include "ui/localization_manager.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"

// ---------------------------------------------------------------------------------------------
// The table

std::string LocalizationEntry::GetTranslation(int lang) const {
  // The slot count comes from the file and may be below five, so the bound is checked before the
  // index. A Chinese slot may stay empty, because the key is already that text.
  if (lang >= 0 && lang < static_cast<int>(translations.size()) && !translations[lang].empty())
    return translations[lang];
  return chineseKey;
}

void LocalizationData::SetEntries(std::vector<std::optional<LocalizationEntry>> entries) {
  entries_ = std::move(entries);
  // The index holds row numbers of the old list, so it has to be rebuilt before the next lookup.
  indexed_ = false;
}

void LocalizationData::AddEntry(LocalizationEntry entry) {
  entries_.emplace_back(std::move(entry));
  indexed_ = false;
}

// A const call that may still write: the first lookup after a change rebuilds the mutable index.
// The returned pointer leads into entries_ and holds until the rows change.
const LocalizationEntry* LocalizationData::FindFirst(std::string_view key) const {
  if (!indexed_) {
    firstRow_.clear();
    firstRow_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]) firstRow_.try_emplace(entries_[i]->chineseKey, i);  // keeps the first
    indexed_ = true;
  }
  auto it = firstRow_.find(key);
  return it == firstRow_.end() ? nullptr : &*entries_[it->second];
}

std::string LocalizationData::GetString(std::optional<std::string_view> chineseKey, int lang) const {
  if (!chineseKey) return "";
  if (chineseKey->empty() || entries_.empty()) return std::string(*chineseKey);
  if (const LocalizationEntry* row = FindFirst(*chineseKey)) return row->GetTranslation(lang);
  return std::string(*chineseKey);
}

namespace {

engine::Result<LocalizationEntry> ParseEntry(const engine::Json& row) {
  using R = engine::Result<LocalizationEntry>;
  if (!row.is_object()) return R::Fail("a row is not an object");
  LocalizationEntry entry;
  if (auto key = row.find("chineseKey"); key != row.end()) {
    if (!key->is_string()) return R::Fail("chineseKey is not text");
    entry.chineseKey = key->get<std::string>();
  }
  auto slots = row.find("translations");
  // Without translations the row keeps its five empty slots and so answers its key.
  if (slots == row.end()) return entry;
  if (!slots->is_array() || slots->size() > LocalizationData::kMaxSlots)
    return R::Fail("translations is not a list of at most 16 texts");
  // The five default slots must go first, or the file's texts would be appended from index 5 on
  // and every language would read an empty slot.
  entry.translations.clear();
  for (const auto& slot : *slots) {
    if (!slot.is_string()) return R::Fail("a translation is not text");
    entry.translations.push_back(slot.get<std::string>());
  }
  return entry;
}

}  // namespace

engine::Result<std::shared_ptr<LocalizationData>> LocalizationData::Parse(std::string_view json) {
  using R = engine::Result<std::shared_ptr<LocalizationData>>;
  auto parsed = engine::ParseJson(json);
  if (!parsed) return R::Fail(parsed.error());
  const engine::Json& root = parsed.value();
  if (!root.is_object()) return R::Fail("the table is not an object");
  auto list = root.find("entries");
  if (list == root.end()) return std::make_shared<LocalizationData>();
  if (!list->is_array()) return R::Fail("entries is not a list");
  // Checked before reserve, so an oversized list fails without allocating its rows.
  if (list->size() > kMaxRows) return R::Fail("too many rows");
  std::vector<std::optional<LocalizationEntry>> entries;
  entries.reserve(list->size());
  for (const auto& row : *list) {
    if (row.is_null()) {
      entries.emplace_back(std::nullopt);
      continue;
    }
    auto entry = ParseEntry(row);
    // Null rows are appended too, so the size is the row's index in the file: after one good row
    // and one null, a bad third row is reported as row 2.
    if (!entry) return R::Fail("row " + std::to_string(entries.size()) + ": " + entry.error());
    entries.emplace_back(std::move(entry.value()));
  }
  return std::make_shared<LocalizationData>(std::move(entries));
}

engine::Result<std::shared_ptr<LocalizationData>> LocalizationData::LoadFile(const std::filesystem::path& file) {
  auto text = engine::Files::ReadAllText(file, kMaxFileBytes);
  if (!text) return engine::Result<std::shared_ptr<LocalizationData>>::Fail(text.error());
  return Parse(text.value());
}

// ---------------------------------------------------------------------------------------------
// The manager

void LocalizationManager::Awake() {
  if (!engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyObject, /*persist=*/true)) return;
  LoadLanguageSetting();
  EnsureDataLoaded();
}

void LocalizationManager::Start() { InitLanguageDropdown(); }

void LocalizationManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

std::optional<std::string> LocalizationManager::GetStringOrNone(std::optional<std::string_view> chineseKey) {
  if (!open) return chineseKey ? std::optional<std::string>(std::string(*chineseKey)) : std::nullopt;
  EnsureDataLoaded();
  if (!localizationData) return std::string(chineseKey.value_or(""));
  return localizationData->GetString(chineseKey.value_or(""), static_cast<int>(_currentLanguage));
}

std::string Translate(std::string_view key) {
  LocalizationManager* l = LocalizationManager::Instance;
  return l ? l->GetString(key) : std::string(key);
}

std::string LocalizationManager::GetString(std::string_view chineseKey) {
  return GetStringOrNone(chineseKey).value_or("");
}

void LocalizationManager::SetCurrentLanguage(LanguageType language) {
  if (language == _currentLanguage) return;
  // Set before the event, because listeners translate through this field.
  _currentLanguage = language;
  // A failed write only loses the choice for the next launch.
  if (engine::Prefs::SetInt(PREF_LANGUAGE, static_cast<int>(language))) (void)engine::Prefs::Save();
  onLanguageChanged.Invoke(language);
}

void LocalizationManager::LoadLanguageSetting() {
  int stored = engine::Prefs::GetInt(PREF_LANGUAGE, 0);
  // Values outside 0 to 4 leave the default in place. The field is set directly, so loading
  // neither saves nor raises the event.
  if (stored >= 0 && stored < kLanguageCount) _currentLanguage = static_cast<LanguageType>(stored);
}

void LocalizationManager::EnsureDataLoaded() {
  if (localizationData || loadTried_) return;
  // Marked before the attempt, so a missing or unreadable file is not tried again on each lookup.
  loadTried_ = true;
  auto file = engine::Paths::AssetsPath() / kDataAssetFile;
  if (!engine::Files::Exists(file)) return;  // no table: lookups answer their keys
  auto data = LocalizationData::LoadFile(file);
  if (!data) {
    engine::Log::Warning("本地化表无法读取: " + data.error());
    return;
  }
  localizationData = std::move(data.value());
}

// Raises no event: labels show the new table at their next refresh.
void LocalizationManager::SetLocalizationData(std::shared_ptr<LocalizationData> data) {
  localizationData = std::move(data);
}

void LocalizationManager::InitLanguageDropdown() {
  engine::Dropdown* dropdown = languageDropdown.get();
  if (!open) {
    if (dropdown) dropdown->gameObject().SetActive(false);
    return;
  }
  if (!dropdown) return;
  dropdown->ClearOptions();
  dropdown->AddOptions(std::vector<std::string>(kLanguageTypeNames.begin(), kLanguageTypeNames.end()));
  // Without this a second call would add the handler twice; it also drops listeners added
  // elsewhere.
  dropdown->onValueChanged.RemoveAllListeners();
  dropdown->onValueChanged.AddListener(*this, [this](int index) { OnLanguageDropdownValueChanged(index); });
  SyncLanguageUI();
}

void LocalizationManager::SyncLanguageUI() {
  if (engine::Dropdown* dropdown = languageDropdown.get()) {
    int lang = static_cast<int>(_currentLanguage);
    if (lang < static_cast<int>(dropdown->options.size())) {
      // Set silently, or the dropdown would report the change back to
      // OnLanguageDropdownValueChanged.
      dropdown->SetValueWithoutNotify(lang);
      dropdown->RefreshShownValue();
    }
  }
  UpdateFlagImage();
}

// The options were added in enum order, so the index is the language value: 3 gives 日本語, 7 is
// ignored.
void LocalizationManager::OnLanguageDropdownValueChanged(int index) {
  if (index < 0 || index >= kLanguageCount) return;
  SetCurrentLanguage(static_cast<LanguageType>(index));
  UpdateFlagImage();
}

void LocalizationManager::UpdateFlagImage() {
  engine::RawImage* image = flagImage.get();
  size_t lang = static_cast<size_t>(_currentLanguage);
  if (!image || lang >= flagTextures.size() || !flagTextures[lang]) return;
  image->texture = flagTextures[lang];
}

std::string TranslateLines(LocalizationManager& manager, std::string_view key) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t end = key.find('\n', start);
    std::string_view line = key.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty()) out += manager.GetString(line);
    if (end == std::string_view::npos) break;
    out += '\n';
    // For "a\n" start becomes 2, the length of the key; substr accepts that and yields an empty
    // last line, so the result is "a\n".
    start = end + 1;
  }
  return out;
}
