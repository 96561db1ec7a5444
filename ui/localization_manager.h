// Localization: every text the player reads is written in Simplified Chinese, and that text is
// its own lookup key. LocalizationManager turns a key into the current language's text, keeps the
// chosen language, fills the language dropdown and its flag, and tells the localized labels
// (localized_text.h) when the language changes.
//
//   std::string s = LocalizationManager::Instance->GetString("开始游戏");
//
// Sections: LanguageType, the table (LocalizationEntry, LocalizationData), the manager.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/result.h"

namespace engine {
class Dropdown;
class RawImage;
class Texture;
}  // namespace engine

// ---------------------------------------------------------------------------------------------
// Languages: stored as the integer value; the member names are what the dropdown shows.

enum class LanguageType : int32_t { 简体中文 = 0, English = 1, 繁體中文 = 2, 日本語 = 3, 한국어 = 4 };

inline constexpr int kLanguageCount = 5;
inline constexpr std::array<std::string_view, kLanguageCount> kLanguageTypeNames = {"简体中文", "English", "繁體中文",
                                                                                   "日本語", "한국어"};

// ---------------------------------------------------------------------------------------------
// The table

struct LocalizationEntry {
  std::string chineseKey;
  std::vector<std::string> translations = std::vector<std::string>(kLanguageCount);

  // Slot `lang` when it exists and is not empty; otherwise the key.
  std::string GetTranslation(int lang) const;
};

class LocalizationData {
 public:
  // Caps on an authored table read from a file.
  static constexpr size_t kMaxRows = 100000;
  static constexpr size_t kMaxSlots = 16;
  static constexpr std::uintmax_t kMaxFileBytes = 16u * 1024 * 1024;

  LocalizationData() = default;
  // A missing row (null in the file) is kept in place and skipped by lookups.
  explicit LocalizationData(std::vector<std::optional<LocalizationEntry>> entries) : entries_(std::move(entries)) {}

  const std::vector<std::optional<LocalizationEntry>>& entries() const { return entries_; }
  void SetEntries(std::vector<std::optional<LocalizationEntry>> entries);
  void AddEntry(LocalizationEntry entry);

  // none -> ""; an empty key, an empty table or a key without a row -> the key; otherwise the
  // first row with the key decides.
  std::string GetString(std::optional<std::string_view> chineseKey, int lang) const;

  // {"entries": [{"chineseKey": "...", "translations": ["...", ...]} or null, ...]}
  static engine::Result<std::shared_ptr<LocalizationData>> Parse(std::string_view json);
  static engine::Result<std::shared_ptr<LocalizationData>> LoadFile(const std::filesystem::path& file);

 private:
  // Row of the first entry of each key, so a lookup needs no scan (the first row still wins).
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  const LocalizationEntry* FindFirst(std::string_view key) const;

  std::vector<std::optional<LocalizationEntry>> entries_;
  mutable std::unordered_map<std::string, size_t, Hash, std::equal_to<>> firstRow_;
  mutable bool indexed_ = false;
};

// ---------------------------------------------------------------------------------------------
// The manager: one per application, kept across scenes; a second destroys its object.

class LocalizationManager : public engine::Component {
 public:
  static constexpr const char* PREF_LANGUAGE = "Localization_CurrentLanguage";
  static constexpr const char* RESOURCE_DATA_PATH = "LocalizationData";
  // Where the built-in asset of that name lives, under the assets folder.
  static constexpr const char* kDataAssetFile = "data/localization.json";

  static inline LocalizationManager* Instance = nullptr;

  std::shared_ptr<LocalizationData> localizationData;  // loaded on demand when not set
  engine::Ref<engine::Dropdown> languageDropdown;      // optional
  engine::Ref<engine::RawImage> flagImage;             // optional
  std::vector<std::shared_ptr<engine::Texture>> flagTextures;  // by language value
  engine::Event<LanguageType> onLanguageChanged;
  // While false every lookup returns its key and the dropdown is hidden.
  bool open = true;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  std::string GetString(std::string_view chineseKey);
  // The same for a key that may be none: none stays none while closed, else becomes "".
  std::optional<std::string> GetStringOrNone(std::optional<std::string_view> chineseKey);

  LanguageType CurrentLanguage() const { return _currentLanguage; }
  // The same language changes nothing; otherwise stores it, saves at once and raises the event.
  void SetCurrentLanguage(LanguageType language);

  void InitLanguageDropdown();
  void SyncLanguageUI();
  void OnLanguageDropdownValueChanged(int index);
  void UpdateFlagImage();
  void SetLocalizationData(std::shared_ptr<LocalizationData> data);
  void LoadLanguageSetting();
  void EnsureDataLoaded();

 private:
  LanguageType _currentLanguage = LanguageType::简体中文;
  bool loadTried_ = false;  // the asset is read at most once per manager
};

// The key in the chosen language through the manager; the key itself when there is none.
std::string Translate(std::string_view key);

// A key with several lines: each non-empty line is looked up on its own; empty lines stay empty.
std::string TranslateLines(LocalizationManager& manager, std::string_view key);
