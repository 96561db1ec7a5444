// Canvas UI costs against the frame budget (the game's CPU work for a whole match frame aims at
// under 2 ms headless): building and laying out a 500-entry scroll list (an inventory or a shop),
// and one frame of a 200-widget match HUD on the null renderer, with a handful of its texts and
// bars changing every frame as ammunition, health and the timer do.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

constexpr int kListEntries = 500;
constexpr int kHudWidgets = 200;
constexpr int kChangingPerFrame = 10;

const char* const kNames[] = {"步枪弹药", "急救包", "能量饮料", "防弹背心", "战术头盔", "手雷", "夜视仪", "军用口粮"};

// One list entry: a button with an icon, a name and a count.
void AddEntry(Transform& content, int i) {
  Button& b = UiFactory::CreateButton(content, fmt::format("Entry {}", i), fmt::format("{} {}", kNames[i % 8], i));
  b.gameObject().AddComponent<LayoutElement>().preferredHeight = 72;
  Image& icon = UiFactory::CreateImage(b.transform(), "Icon", UiStyle::kAccent);
  UiFactory::Place(icon.gameObject(), {40, 0}, {56, 56}, {0, 0.5f});
  Text& count = UiFactory::CreateText(b.transform(), "Count", fmt::format("x{}", i % 60 + 1), 24, TextAnchor::MiddleRight);
  UiFactory::Place(count.gameObject(), {-16, 0}, {120, 40}, {1, 0.5f}, {1, 0.5f});
}

void BM_BuildAndLayoutListEntries(benchmark::State& state) {
  Log::SetEcho(false);
  HeadlessApp app;
  Canvas::SetScreenSize({1920, 1080});
  for (auto _ : state) {
    Canvas& canvas = UiFactory::CreateCanvas(app.scene(), "Canvas");
    ScrollRect& list = UiFactory::CreateScrollView(canvas.transform(), "Inventory", true, 6);
    UiFactory::Place(list.gameObject(), {0, 0}, {600, 900});
    for (int i = 0; i < kListEntries; ++i) AddEntry(list.content->transform(), i);
    LayoutRebuilder::ForceRebuildLayoutImmediate(*list.content);
    benchmark::DoNotOptimize(list.content->size().y);
    state.PauseTiming();
    app.scene().DestroyImmediate(canvas.gameObject());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kListEntries);
  state.counters["entries"] = kListEntries;
}
BENCHMARK(BM_BuildAndLayoutListEntries)->Unit(benchmark::kMillisecond);

// Laying the built list out again (an entry grew, one was added or hidden).
void BM_RelayoutListEntries(benchmark::State& state) {
  Log::SetEcho(false);
  HeadlessApp app;
  Canvas::SetScreenSize({1920, 1080});
  Canvas& canvas = UiFactory::CreateCanvas(app.scene(), "Canvas");
  ScrollRect& list = UiFactory::CreateScrollView(canvas.transform(), "Inventory", true, 6);
  for (int i = 0; i < kListEntries; ++i) AddEntry(list.content->transform(), i);
  auto* first = list.content->transform().GetChild(0)->gameObject().GetComponent<LayoutElement>();
  int n = 0;
  for (auto _ : state) {
    first->preferredHeight = 72.0f + static_cast<float>(n++ % 2);
    benchmark::DoNotOptimize(LayoutRebuilder::RebuildIfDirty());
  }
  state.counters["entries"] = kListEntries;
}
BENCHMARK(BM_RelayoutListEntries)->Unit(benchmark::kMicrosecond);

// A match HUD: touch buttons with labels, icons, texts, bars and a few toggles, 200 widgets.
struct Hud {
  std::vector<Text*> texts;
  std::vector<Image*> bars;
};

Hud BuildHud(Scene& scene) {
  Hud hud;
  Canvas& canvas = UiFactory::CreateCanvas(scene, "HUD");
  Transform& c = canvas.transform();
  int made = 0;
  auto at = [](int i) { return Vector2(-900.0f + (i % 20) * 90.0f, -480.0f + (i / 20) * 100.0f); };
  for (int i = 0; i < 50; ++i, ++made)
    UiFactory::Place(UiFactory::CreateButton(c, fmt::format("Btn{}", i), "开火").gameObject(), at(made), {80, 80});
  for (int i = 0; i < 50; ++i, ++made)
    UiFactory::Place(UiFactory::CreateImage(c, fmt::format("Icon{}", i), UiStyle::kAccent).gameObject(), at(made), {64, 64});
  for (int i = 0; i < 50; ++i, ++made) {
    Text& t = UiFactory::CreateText(c, fmt::format("Label{}", i), "弹药 30/120", 24);
    UiFactory::Place(t.gameObject(), at(made), {88, 40});
    hud.texts.push_back(&t);
  }
  for (int i = 0; i < 30; ++i, ++made) {
    Image& bar = UiFactory::CreateImage(c, fmt::format("Bar{}", i), Color::red());
    bar.type = Image::Type::Filled;
    UiFactory::Place(bar.gameObject(), at(made), {88, 16});
    hud.bars.push_back(&bar);
  }
  for (int i = 0; made < kHudWidgets; ++i, ++made)
    UiFactory::Place(UiFactory::CreateToggle(c, fmt::format("Toggle{}", i), "自动").gameObject(), at(made), {88, 40});
  return hud;
}

void BM_HudFrameOnNullRenderer(benchmark::State& state) {
  Log::SetEcho(false);
  HeadlessApp app;  // the null renderer, scripted input and null mixer in the frame
  Canvas::SetScreenSize({1920, 1080});
  UiSystem ui;
  ui.Install(app.engine());
  Hud hud = BuildHud(app.scene());
  app.Step(2);  // glyphs rasterized, layout settled
  int frame = 0;
  for (auto _ : state) {
    for (int k = 0; k < kChangingPerFrame; ++k) {
      hud.texts[(frame + k) % hud.texts.size()]->SetText(fmt::format("弹药 {}/120", frame % 31));
      hud.bars[(frame + k) % hud.bars.size()]->SetFillAmount((frame % 100) / 100.0f);
    }
    app.Step();
    ++frame;
  }
  state.counters["widgets"] = kHudWidgets;
  state.counters["vertices"] = static_cast<double>(ui.drawList().vertexCount());
  state.counters["batches"] = static_cast<double>(ui.drawList().count);
}
BENCHMARK(BM_HudFrameOnNullRenderer)->Unit(benchmark::kMicrosecond);

// The UI's own share of that frame: layout check, walk, geometry and the overlay hand-over.
void BM_HudDrawListOnly(benchmark::State& state) {
  Log::SetEcho(false);
  HeadlessApp app;
  Canvas::SetScreenSize({1920, 1080});
  Hud hud = BuildHud(app.scene());
  UiDrawList list;
  BuildCanvasDrawList(list);
  int frame = 0;
  for (auto _ : state) {
    hud.texts[frame % hud.texts.size()]->SetText(fmt::format("计时 {}", frame % 600));
    Canvas::ForceUpdateCanvases();
    BuildCanvasDrawList(list);
    benchmark::DoNotOptimize(list.count);
    ++frame;
  }
  state.counters["vertices"] = static_cast<double>(list.vertexCount());
}
BENCHMARK(BM_HudDrawListOnly)->Unit(benchmark::kMicrosecond);

// A tap on a HUD button through the event system (two ray tests over the whole canvas).
void BM_HudTap(benchmark::State& state) {
  Log::SetEcho(false);
  HeadlessApp app;
  Canvas::SetScreenSize({1920, 1080});
  BuildHud(app.scene());
  EventSystem events;
  Vector2 p(1920 * 0.5f - 900, 1080 * 0.5f - 480);
  for (auto _ : state) {
    events.PointerDown(0, p);
    events.PointerUp(0, p);
  }
}
BENCHMARK(BM_HudTap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
