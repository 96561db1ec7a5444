// Localization: a language change that re-translates 300 labels against a table of 3 000 rows
// (goal: under 1 ms, well inside a 90 fps frame of 11.1 ms), and 10 000 lookups of absent keys.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/testing/headless_app.h"
#include "engine/ui/widgets.h"
#include "ui/localization_manager.h"
#include "ui/localized_text.h"

namespace {

constexpr int kRows = 3000;
constexpr int kLabels = 300;

// Builds a fresh table on each call, so the two benchmarks share no rows. Row i has the key "文本i",
// which makes all 3000 keys distinct.
std::shared_ptr<LocalizationData> Table() {
  auto data = std::make_shared<LocalizationData>();
  for (int i = 0; i < kRows; ++i) {
    LocalizationEntry e;
    e.chineseKey = "文本" + std::to_string(i);
    e.translations = {"", "Text " + std::to_string(i), "文本" + std::to_string(i), "テキスト" + std::to_string(i),
                      "텍스트" + std::to_string(i)};
    data->AddEntry(std::move(e));
  }
  return data;
}

void BM_LanguageChange300Labels(benchmark::State& state) {
  engine::HeadlessApp app;
  auto& manager = app.scene().CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
  manager.SetLocalizationData(Table());
  for (int i = 0; i < kLabels; ++i) {
    auto& go = app.scene().CreateObject("Label");
    // The stride is 3000 / 300 = 10, so labels use rows 0, 10, … 2990 and each key exists in the
    // table. With kLabels above kRows the stride would be 0 and every label would share row 0.
    go.AddComponent<engine::Text>().SetText("文本" + std::to_string(i * (kRows / kLabels)));
    go.AddComponent<LocalizedText>();
  }
  int lang = 0;
  for (auto _ : state) {
    // Runs 1, 3, 1, 3, …, so no iteration sets the language the previous one set.
    lang = lang == 1 ? 3 : 1;
    manager.SetCurrentLanguage(static_cast<LanguageType>(lang));
  }
  state.counters["labels"] = kLabels;
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_LanguageChange300Labels)->Unit(benchmark::kMicrosecond);

void BM_GetStringAbsent10k(benchmark::State& state) {
  engine::HeadlessApp app;
  auto& manager = app.scene().CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
  manager.SetLocalizationData(Table());
  std::vector<std::string> keys;
  // No table key starts with this prefix, so every lookup misses. Building the keys here keeps
  // string concatenation out of the timing.
  for (int i = 0; i < 10000; ++i) keys.push_back("没有的键" + std::to_string(i));
  for (auto _ : state) {
    // One iteration is the whole batch: 1000 µs reported means 0.1 µs per lookup.
    for (const std::string& key : keys) benchmark::DoNotOptimize(manager.GetString(key));
  }
  state.counters["lookups"] = 10000;
}
BENCHMARK(BM_GetStringAbsent10k)->Unit(benchmark::kMicrosecond);

}  // namespace
