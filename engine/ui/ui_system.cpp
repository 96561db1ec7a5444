/*
 * Takes the canvases through a frame. BeginFrame() brings them up to date before input is read and
 * events tick. Render() does so again, since events may have changed them meanwhile, then walks
 * the root canvases in order into drawList_ and submits a copy of its batches.
 */
#include "engine/ui/ui_system.h"

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace engine {

void BuildCanvasDrawList(UiDrawList& out) {
  out.Clear();
  UiMeshBuilder mb(out);
  for (Canvas* canvas : Canvas::RootCanvasesInOrder()) {
    UiView view;
    const UiView* viewPtr = nullptr;
    if (!CanvasViewOf(*canvas, view, viewPtr)) continue;
    const float scale = canvas->scaleFactor();
    WalkCanvas(*canvas, viewPtr, true, [&](const CanvasNode& n) {
      if (!n.graphic || !n.drawGraphic) return;
      Color tint = n.graphic->color * n.graphic->tint();
      // Group alpha multiplies in: 0.5 on a 0.5 tint gives 0.25, and a result of zero emits no
      // geometry.
      tint.a *= n.alpha;
      if (tint.a <= 0) return;
      mb.SetTransform(n.localToWorld, viewPtr);
      mb.SetClip(n.clip);
      n.graphic->PopulateMesh(mb, tint, scale);
    });
  }
}

UiSystem::UiSystem() { current_ = this; }

UiSystem::~UiSystem() {
  if (installed_) {
    installed_->RemoveSystem(this);
    installed_->RemoveSystem(&debugPass_);
    DebugGui::Shutdown();  // its GL objects belong to the display's context
  }
  // A later UiSystem may have taken current_ over; leave that one registered.
  if (current_ == this) current_ = nullptr;
}

void UiSystem::Install(Engine& engine) {
  if (installed_) return;
  installed_ = &engine;
  engine.AddSystem(this, kOrder);
  engine.AddSystem(&debugPass_, kDebugOrder);
}

void UiSystem::BeginFrame() {
  Canvas::ForceUpdateCanvases();
  if (readInput) events_.ReadInput(/*allowPresses=*/!DebugGui::WantsInput());
  events_.Tick();
}

void UiSystem::Render() {
  Canvas::ForceUpdateCanvases();
  BuildCanvasDrawList(drawList_);
  Font::atlas().SyncTextures();
  // Batches past count are leftovers kept for their buffers.
  for (size_t i = 0; i < drawList_.count; ++i) {
    const UiBatch& b = drawList_.batches[i];
    OverlayBatch ob;
    ob.texture = b.texture;
    // Copied, not moved, so drawList() stays readable after the frame.
    ob.vertices = b.vertices;
    ob.indices = b.indices;
    Graphics::DrawOverlay(std::move(ob));
  }
}

void UiSystem::Shutdown() {
  // With this cleared, the destructor no longer touches the engine.
  installed_ = nullptr;
  DebugGui::Shutdown();
}

void UiSystem::DebugPass::Render() { DebugGui::RenderFrame(); }

}  // namespace engine
