// Canvas geometry: the draw list the canvases produce each frame (screen-pixel vertices, origin
// bottom-left, batched by texture, in drawing order) and the builder graphics emit their polygons
// through. The builder maps a graphic's local rectangle space to the screen and clips to the
// masks above it on the CPU, so the renderer's overlay pass only draws textured, coloured,
// alpha-blended triangles.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_view.h"

namespace engine {

struct UiBatch {
  std::shared_ptr<Texture> texture;
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
};

// Batches are reused frame to frame (their buffers keep their capacity).
struct UiDrawList {
  std::vector<UiBatch> batches;
  size_t count = 0;

  void Clear();
  UiBatch& Current() { return batches[count - 1]; }
  UiBatch& Open(const std::shared_ptr<Texture>& texture);
  size_t vertexCount() const;
  size_t triangleCount() const;
};

class UiMeshBuilder {
 public:
  explicit UiMeshBuilder(UiDrawList& out) : out_(out) {}

  // Set by the canvas walk before each graphic.
  void SetTransform(const Matrix4x4& localToWorld, const UiView* worldView);
  void SetClip(const std::optional<Rect>& screenClip) { clip_ = screenClip; }
  // The texture the next polygons sample (kept alive by the caller during the build).
  void SetTexture(const std::shared_ptr<Texture>& t) { texture_ = &t; }

  // A convex polygon in the graphic's local space (at most kMaxPolygon points).
  static constexpr int kMaxPolygon = 8;
  void AddPolygon(const Vector2* positions, const Vector2* uvs, int count, const Color& color);
  // A rectangle and its UV rectangle. `snap` moves the quad onto whole screen pixels (crisp glyphs).
  void AddQuad(const Rect& local, const Rect& uv, const Color& color, bool snap = false);

  Vector2 ToScreen(Vector2 local) const;

 private:
  void Emit(const Vector2* screen, const Vector2* uvs, int count, const Color& color);

  UiDrawList& out_;
  Matrix4x4 matrix_{1};
  const UiView* view_ = nullptr;
  std::optional<Rect> clip_;
  const std::shared_ptr<Texture>* texture_ = nullptr;
};

}  // namespace engine
