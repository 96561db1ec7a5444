// Line lists drawn as thin bars: each segment becomes a square bar of the given width, reaching
// half the width past both ends so that bars meeting at a corner close it. For wireframes and
// outlines drawn with ordinary triangle meshes (the meshes have no line topology).
//
//   std::vector<LineSegment> edges = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}};
//   MeshPtr wire = CreateLineBarsMesh(edges, 0.05f);
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render.h"

namespace engine {

struct LineSegment {
  Vector3 from, to;
};

// Appends the bars (a box's 24 vertices and 36 indices each) to the streams; a segment of no
// length is a cube of the width.
void AppendLineBars(std::span<const LineSegment> segments, float width, std::vector<Vector3>& vertices,
                    std::vector<uint32_t>& indices);
std::shared_ptr<Mesh> CreateLineBarsMesh(std::span<const LineSegment> segments, float width);

// The 12 edges of the axis-aligned cube from `corner` to corner + size.
void AppendCubeEdges(const Vector3& corner, float size, std::vector<LineSegment>& out);

}  // namespace engine
