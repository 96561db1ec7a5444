// Frame-loop and key-value store costs.
// Budget: the game's own CPU work for a full match frame aims at under 2 ms; the loop's own
// overhead for 10,000 components should be a small part of it.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/platform/json.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

namespace {

struct Ticker : engine::Component {
  float acc = 0;
  void Update() override { acc += 1.0f; }
};

// One frame of the loop with N components that only Update.
void BM_FrameWithComponents(benchmark::State& state) {
  engine::HeadlessApp app;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) app.scene().CreateObject("t").AddComponent<Ticker>();
  app.Step(2);
  for (auto _ : state) app.engine().StepFrame(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["components"] = n;
}
BENCHMARK(BM_FrameWithComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PrefsSetInt(benchmark::State& state) {
  engine::HeadlessApp app;
  int i = 0;
  for (auto _ : state) {
    engine::Prefs::SetInt("bench_key_" + std::to_string(i % 100), i);
    ++i;
  }
}
BENCHMARK(BM_PrefsSetInt)->Unit(benchmark::kMicrosecond);

void BM_PrefsGetInt(benchmark::State& state) {
  engine::HeadlessApp app;
  for (int i = 0; i < 100; ++i) engine::Prefs::SetInt("bench_key_" + std::to_string(i), i);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine::Prefs::GetInt("bench_key_" + std::to_string(i++ % 100), 0));
}
BENCHMARK(BM_PrefsGetInt)->Unit(benchmark::kMicrosecond);

void BM_PrefsBatch100(benchmark::State& state) {
  engine::HeadlessApp app;
  for (auto _ : state) {
    (void)engine::Prefs::Batch([] {
      for (int i = 0; i < 100; ++i) engine::Prefs::SetInt("batch_" + std::to_string(i), i);
    });
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PrefsBatch100)->Unit(benchmark::kMicrosecond);

// One change and its flush, as a wallet does on every purchase: the main thread's share.
void BM_PrefsSetAndSave(benchmark::State& state) {
  engine::HeadlessApp app;
  int i = 0;
  for (auto _ : state) {
    engine::Prefs::SetInt("coins", ++i);
    (void)engine::Prefs::Save();
  }
}
BENCHMARK(BM_PrefsSetAndSave)->Unit(benchmark::kMicrosecond);

// A large saved list (an inventory or map list): parsing must stay linear in the text.
void BM_ParseJsonArrayOfObjects(benchmark::State& state) {
  std::string text = "[";
  for (int i = 0; i < state.range(0); ++i) text += (i ? "," : "") + std::string(R"({"n":"item","c":1,"x":2})");
  text += "]";
  for (auto _ : state) benchmark::DoNotOptimize(engine::ParseJson(text).ok());
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ParseJsonArrayOfObjects)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
