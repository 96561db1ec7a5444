// Private to engine/nav: one tile's bake with Recast and its Detour tile data, on plain arrays so
// that a bake can run on any thread. nav.cpp drives it; nothing outside this folder includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/nav/nav.h"

namespace engine::navtiles {

// Everything a tile bake needs, in Recast's units (cells), made once per bake.
struct Config {
  float cs = 0.1f, ch = 0.1f;  // cell size and height
  float walkableSlope = 45;
  int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0;  // cells
  float agentHeight = 2, agentRadius = 0.5f, agentClimb = 0.4f;   // metres
  int tileSize = 64, borderSize = 0;
  int maxEdgeLen = 0;
  float maxError = 1.3f;
  int minRegionArea = 0, mergeRegionArea = 0;
  float detailSampleDist = 0, detailSampleMaxError = 0;
  float origin[3] = {0, 0, 0};  // grid corner (minimum x, y, z of the baked geometry)
  float maxY = 0;
  float tileWorld = 0;          // tile side in metres
  int polyBits = 12;            // Detour polygons per tile: below 1 << polyBits
};

Config MakeConfig(const NavMeshBuildSettings& s, const Bounds& geometry);

// One voxel source's runs (runs[first .. first + count)) with its grid; lo and hi bound the runs'
// cells in world x and z.
struct VoxelBlock {
  float origin[3] = {0, 0, 0};
  float cellSize = 1;
  uint8_t area = 0;
  float lo[2] = {0, 0}, hi[2] = {0, 0};
  size_t first = 0, count = 0;
};

// Triangles in world space; area per triangle: 0 obstacle, otherwise navigation area + 1. The voxel
// blocks' runs go into the height field as spans, with the block's area.
struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<uint8_t> areas;
  std::vector<NavMeshVoxelRun> runs;
  std::vector<VoxelBlock> blocks;
  int vertexCount() const { return static_cast<int>(verts.size() / 3); }
  int triangleCount() const { return static_cast<int>(areas.size()); }
  bool empty() const { return areas.empty() && runs.empty(); }
};

// A tile's polygons (Recast output), kept so its Detour data can be made again when links change.
struct TilePolys {
  int tx = 0, ty = 0;
  float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
  int nvp = 6;
  std::vector<uint16_t> verts;  // 3 per vertex, in cells
  std::vector<uint16_t> polys;  // 2 * nvp per polygon
  std::vector<uint8_t> areas;   // navigation area + 1 per polygon
  std::vector<uint32_t> detailMeshes;
  std::vector<float> detailVerts;
  std::vector<uint8_t> detailTris;
  int vertCount() const { return static_cast<int>(verts.size() / 3); }
  int polyCount() const { return static_cast<int>(areas.size()); }
  bool empty() const { return areas.empty(); }
};

struct Link {
  float start[3], end[3];
  float radius = 0.5f;
  bool bidirectional = true;
  uint8_t detourArea = 0;
  uint16_t flags = 1;
  uint32_t id = 0;
};

// Tile bounds in the grid (x and z from the grid, y over the whole geometry).
void TileBounds(const Config& c, int tx, int ty, float bmin[3], float bmax[3]);

// What of the geometry reaches into one tile with its border: indices of triangles and blocks.
struct TileInput {
  std::vector<int> triangles;
  std::vector<int> blocks;
  bool empty() const { return triangles.empty() && blocks.empty(); }
};

// Bakes the tile's triangles and voxel runs into its polygons. A tile with no walkable surface
// comes back empty and is not an error.
bool BuildTile(const Config& c, const Geometry& g, const TileInput& input, int tx, int ty, TilePolys& out,
               std::string& error);

// Detour tile data for the polygons and the links that start in the tile, allocated for Detour
// (the mesh frees it when the tile goes).
bool MakeTileData(const Config& c, const TilePolys& polys, const std::vector<Link>& links, unsigned char*& data,
                  int& size, std::string& error);

}  // namespace engine::navtiles
