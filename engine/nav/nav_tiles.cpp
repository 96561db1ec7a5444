// Recast side of the navigation bake: one tile from triangles to polygons, and Detour tile data
// from polygons and links. Runs on worker threads: no scene access, no logging, errors returned.
#include "engine/nav/nav_tiles.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine::navtiles {

namespace {

// Passed to rcBuildPolyMesh and stored as nvp, which sizes the polygon arrays. Six is also
// Detour's default limit (DT_VERTS_PER_POLYGON), and dtCreateNavMeshData refuses a larger nvp.
constexpr int kMaxVertsPerPoly = 6;
constexpr float kEdgeLengthMetres = 12.0f;
constexpr float kSimplificationError = 1.3f;  // cells
constexpr int kMergeRegionCells = 20 * 20;
// The two detail values are in cells here, but Recast wants world units: MakeConfig multiplies the
// first by cs and the second by ch.
constexpr float kDetailSampleCells = 6.0f;
constexpr float kDetailErrorCells = 1.0f;

// These deleters let BuildTile return from the middle of the pipeline without a cleanup path:
// whatever Recast objects exist by then are freed.
struct FreeHeightfield { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct FreeCompact { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct FreeContours { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct FreePolyMesh { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct FreeDetail { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

// Walkable from the front only: the front is clockwise seen from outside (Recast's convention and
// the game's), so ceilings and the undersides of floors never become floors.
bool Walkable(const float* a, const float* b, const float* c, float cosSlope) {
  // The normal is e0 x e1. With a at the origin, b = (0,0,1) and c = (1,0,0) it is (0,1,0), a
  // floor; with b and c swapped it points down and the test fails.
  float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
  float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A degenerate triangle has length 0 and is rejected before the division. A slope exactly at the
  // limit fails too, because the comparison is strict.
  return len > 0 && n[1] / len > cosSlope;
}

// Takes plain copies, so the Recast objects can be freed afterwards. The strides must match what
// Detour reads: 2 * nvp values per polygon (vertex indices, then neighbours), 4 per detail mesh
// and 4 per detail triangle. The bounds are the tile's own, since Recast takes the border off when
// it builds the contours.
void CopyOut(const rcPolyMesh& pm, const rcPolyMeshDetail& dm, TilePolys& out) {
  std::copy(pm.bmin, pm.bmin + 3, out.bmin);
  std::copy(pm.bmax, pm.bmax + 3, out.bmax);
  out.nvp = pm.nvp;
  out.verts.assign(pm.verts, pm.verts + pm.nverts * 3);
  out.polys.assign(pm.polys, pm.polys + pm.npolys * pm.nvp * 2);
  out.areas.assign(pm.areas, pm.areas + pm.npolys);
  out.detailMeshes.assign(dm.meshes, dm.meshes + dm.nmeshes * 4);
  out.detailVerts.assign(dm.verts, dm.verts + dm.nverts * 3);
  out.detailTris.assign(dm.tris, dm.tris + dm.ntris * 4);
}

// Each run becomes one span in every height-field column whose centre lies inside the run's cell
// box. The span's bottom and top snap as the rasteriser snaps a flat face (floor of the height,
// and one above the floor for the top), so a voxel floor stands where its triangles stood.
bool RasterizeRuns(rcContext& ctx, const Geometry& g, const std::vector<int>& blocks, rcHeightfield& hf,
                   int flagMergeThreshold) {
  const float ics = 1.0f / hf.cs, ich = 1.0f / hf.ch;
  const float top = hf.bmax[1] - hf.bmin[1];
  for (int b : blocks) {
    const VoxelBlock& block = g.blocks[b];
    const float s = block.cellSize;
    for (size_t r = block.first; r < block.first + block.count; ++r) {
      const NavMeshVoxelRun& run = g.runs[r];
      const float x0 = block.origin[0] + run.x * s - hf.bmin[0], z0 = block.origin[2] + run.z * s - hf.bmin[2];
      // Column i is taken when its centre (i + 0.5) * cs lies in [x0, x0 + s). With cs 0.25, x0
      // 0.5 and s 1, i0 = ceil(1.5) = 2 and i1 = ceil(5.5) = 6, so columns 2 to 5. The next voxel
      // starts at 6, so neighbours neither share a column nor leave a gap.
      const int i0 = std::max(0, static_cast<int>(std::ceil(x0 * ics - 0.5f)));
      const int i1 = std::min(hf.width, static_cast<int>(std::ceil((x0 + s) * ics - 0.5f)));
      const int j0 = std::max(0, static_cast<int>(std::ceil(z0 * ics - 0.5f)));
      const int j1 = std::min(hf.height, static_cast<int>(std::ceil((z0 + s) * ics - 0.5f)));
      // A voxel smaller than a column may cover no centre, and a run beyond the tile's border
      // leaves an empty range after the clamping.
      if (i0 >= i1 || j0 >= j1) continue;
      const float y0 = block.origin[1] + run.y0 * s - hf.bmin[1], y1 = block.origin[1] + run.y1 * s - hf.bmin[1];
      if (y1 < 0 || y0 > top) continue;
      // With ch 0.125, a run from 1.0 to 1.5 gives lo = 8 and hi = 12 + 1 = 13. Capping lo one
      // below RC_SPAN_MAX_HEIGHT keeps lo + 1 a valid lower limit for the next clamp, so a span is
      // at least one cell high.
      const int lo = std::clamp(static_cast<int>(std::floor(std::max(y0, 0.0f) * ich)), 0, RC_SPAN_MAX_HEIGHT - 1);
      const int hi = std::clamp(static_cast<int>(std::floor(std::min(y1, top) * ich)) + 1, lo + 1, RC_SPAN_MAX_HEIGHT);
      for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i)
          if (!rcAddSpan(&ctx, hf, i, j, static_cast<unsigned short>(lo), static_cast<unsigned short>(hi), block.area,
                         flagMergeThreshold))
            return false;
    }
  }
  return true;
}

}  // namespace

// Turns metres into cells, rounding against the agent: height and radius up, climb down. With cs
// 0.25 (ch 0.125), height 1.8 gives 15 cells, climb 0.4 gives 3 and radius 0.6 gives 3.
Config MakeConfig(const NavMeshBuildSettings& s, const Bounds& geometry) {
  Config c;
  c.cs = s.voxelSize > 0 ? s.voxelSize : s.agentRadius / 3.0f;
  c.ch = c.cs * 0.5f;
  c.walkableSlope = s.agentSlope;
  c.agentHeight = s.agentHeight;
  c.agentRadius = s.agentRadius;
  c.agentClimb = s.agentClimb;
  c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / c.ch));
  // The small slack, here and in the radius, absorbs float error: a quotient of 2.9999998 still
  // counts as 3 steps of climb, and a radius of 3.0000002 cells does not become 4.
  c.walkableClimb = static_cast<int>(std::floor(s.agentClimb / c.ch + 1e-3f));
  c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / c.cs - 1e-3f));
  c.tileSize = std::clamp(s.tileSize, 16, 1024);
  // The border must be wider than the erosion, so that the false edge at the rim of the height
  // field is eaten away outside the tile itself.
  c.borderSize = c.walkableRadius + 3;
  c.maxEdgeLen = static_cast<int>(kEdgeLengthMetres / c.cs);
  c.maxError = kSimplificationError;
  // Square metres to cells: 2 m² at cs 0.25 is 2 / 0.0625 = 32 cells.
  c.minRegionArea = static_cast<int>(s.minRegionArea / (c.cs * c.cs));
  c.mergeRegionArea = kMergeRegionCells;
  c.detailSampleDist = kDetailSampleCells * c.cs;
  c.detailSampleMaxError = kDetailErrorCells * c.ch;
  // The grid starts at the geometry's minimum corner, so tile coordinates mean the same place only
  // among tiles baked with the same Config.
  Vector3 lo = geometry.min(), hi = geometry.max();
  c.origin[0] = lo.x;
  c.origin[1] = lo.y;
  c.origin[2] = lo.z;
  c.maxY = hi.y;
  c.tileWorld = c.tileSize * c.cs;
  return c;
}

// Neighbouring tiles share their edge exactly in index terms: with tileWorld 16, tile 2 starts 32
// m from the origin, where tile 1 ends. The border is not included; BuildTile adds it.
void TileBounds(const Config& c, int tx, int ty, float bmin[3], float bmax[3]) {
  bmin[0] = c.origin[0] + tx * c.tileWorld;
  bmin[1] = c.origin[1];
  bmin[2] = c.origin[2] + ty * c.tileWorld;
  bmax[0] = bmin[0] + c.tileWorld;
  bmax[1] = c.maxY;
  bmax[2] = bmin[2] + c.tileWorld;
}

// The usual Recast pipeline for one tile with a border: rasterise (triangles, and voxel runs as
// spans), filter, compact, erode by the agent radius, watershed regions, contours, polygons,
// height detail.
bool BuildTile(const Config& c, const Geometry& g, const TileInput& input, int tx, int ty, TilePolys& out,
               std::string& error) {
  // Reset first and filled by CopyOut at the very end, so a failed or empty bake leaves no
  // polygons but still carries its coordinates.
  out = TilePolys{};
  out.tx = tx;
  out.ty = ty;
  if (input.empty()) return true;
  const std::vector<int>& triangles = input.triangles;

  rcConfig rc{};
  rc.cs = c.cs;
  rc.ch = c.ch;
  rc.walkableSlopeAngle = c.walkableSlope;
  rc.walkableHeight = c.walkableHeight;
  rc.walkableClimb = c.walkableClimb;
  rc.walkableRadius = c.walkableRadius;
  rc.maxEdgeLen = c.maxEdgeLen;
  rc.maxSimplificationError = c.maxError;
  rc.minRegionArea = c.minRegionArea;
  rc.mergeRegionArea = c.mergeRegionArea;
  rc.maxVertsPerPoly = kMaxVertsPerPoly;
  rc.tileSize = c.tileSize;
  rc.borderSize = c.borderSize;
  rc.width = rc.tileSize + rc.borderSize * 2;
  rc.height = rc.width;
  rc.detailSampleDist = c.detailSampleDist;
  rc.detailSampleMaxError = c.detailSampleMaxError;
  // The height field reaches borderSize cells into the neighbours on all four sides, so erosion
  // and regions at a seam see the ground beyond it. A 64-cell tile with a border of 6 is 76 cells
  // wide.
  TileBounds(c, tx, ty, rc.bmin, rc.bmax);
  rc.bmin[0] -= rc.borderSize * rc.cs;
  rc.bmin[2] -= rc.borderSize * rc.cs;
  rc.bmax[0] += rc.borderSize * rc.cs;
  rc.bmax[2] += rc.borderSize * rc.cs;
  rc.bmax[1] += c.agentHeight;  // head room above the highest surface

  rcContext ctx(false);
  std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, rc.width, rc.height, rc.bmin, rc.bmax, rc.cs, rc.ch)) {
    error = "heightfield";
    return false;
  }
  const float cosSlope = std::cos(c.walkableSlope / 180.0f * 3.14159265f);
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(triangles.size() * 3);
  areas.reserve(triangles.size());
  for (int t : triangles) {
    const int* idx = &g.tris[static_cast<size_t>(t) * 3];
    // Triangles that are obstacles or too steep are rasterised all the same, with area 0: they
    // still block the space they fill.
    uint8_t area = g.areas[t];
    if (area && !Walkable(&g.verts[idx[0] * 3], &g.verts[idx[1] * 3], &g.verts[idx[2] * 3], cosSlope)) area = 0;
    tris.insert(tris.end(), idx, idx + 3);
    areas.push_back(area);
  }
  if (!rcRasterizeTriangles(&ctx, g.verts.data(), g.vertexCount(), tris.data(), areas.data(),
                            static_cast<int>(areas.size()), *solid, rc.walkableClimb) ||
      !RasterizeRuns(ctx, g, input.blocks, *solid, rc.walkableClimb)) {
    error = "rasterise";
    return false;
  }
  // The first filter makes low obstacles walkable, the next two take walkability away. In another
  // order an obstacle promoted beside a drop would miss the ledge test.
  rcFilterLowHangingWalkableObstacles(&ctx, rc.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, rc.walkableHeight, rc.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, rc.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, FreeCompact> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, rc.walkableHeight, rc.walkableClimb, *solid, *chf)) {
    error = "compact heightfield";
    return false;
  }
  // The compact field holds its own data, so the solid one is released early to lower peak memory.
  solid.reset();
  // Erosion comes first so that the distance field, and the watershed that reads it, see just the
  // ground where the agent's centre can stand.
  if (!rcErodeWalkableArea(&ctx, rc.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, rc.borderSize, rc.minRegionArea, rc.mergeRegionArea)) {
    error = "regions";
    return false;
  }
  std::unique_ptr<rcContourSet, FreeContours> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, rc.maxSimplificationError, rc.maxEdgeLen, *cset)) {
    error = "contours";
    return false;
  }
  if (cset->nconts == 0) return true;
  std::unique_ptr<rcPolyMesh, FreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, rc.maxVertsPerPoly, *pmesh)) {
    error = "polygons";
    return false;
  }
  std::unique_ptr<rcPolyMeshDetail, FreeDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, rc.detailSampleDist, rc.detailSampleMaxError, *dmesh)) {
    error = "detail mesh";
    return false;
  }
  if (pmesh->npolys == 0) return true;
  // Detour packs the polygon index into polyBits bits: with 12, a tile of 4095 polygons passes and
  // 4096 is refused. It also refuses 0xffff vertices or more, so both limits are reported here
  // with a usable message.
  if (pmesh->npolys >= (1 << c.polyBits) || pmesh->nverts >= 0xffff) {
    error = "too many polygons in one tile (use smaller tiles)";
    return false;
  }
  CopyOut(*pmesh, *dmesh, out);
  return true;
}

// The tile must have polygons: dtCreateNavMeshData fails without them. On failure data stays null
// and size 0; on success the buffer is Detour's allocation and passes to the caller.
bool MakeTileData(const Config& c, const TilePolys& p, const std::vector<Link>& links, unsigned char*& data,
                  int& size, std::string& error) {
  data = nullptr;
  size = 0;
  std::vector<uint16_t> flags(p.polyCount());
  for (int i = 0; i < p.polyCount(); ++i) {
    int area = p.areas[i] - 1;  // Recast area = navigation area + 1
    // One bit per navigation area: Recast area 3 is navigation area 2 and gets flag 4. Areas
    // outside the maskable range get no bit.
    flags[i] = area >= 0 && area < NavMesh::kMaskableAreas ? static_cast<uint16_t>(1u << area) : 0;
  }
  std::vector<uint8_t> polyAreas(p.polyCount());
  for (int i = 0; i < p.polyCount(); ++i) polyAreas[i] = static_cast<uint8_t>(std::max(0, p.areas[i] - 1));

  std::vector<float> conVerts, conRad;
  std::vector<uint16_t> conFlags;
  std::vector<uint8_t> conAreas, conDir;
  std::vector<unsigned int> conIds;
  // The arrays run in parallel, one entry per link except conVerts, which takes six floats (start,
  // then end). A push left out of the loop would shift the data of later links.
  for (const Link& l : links) {
    conVerts.insert(conVerts.end(), l.start, l.start + 3);
    conVerts.insert(conVerts.end(), l.end, l.end + 3);
    conRad.push_back(l.radius);
    conFlags.push_back(l.flags);
    conAreas.push_back(l.detourArea);
    conDir.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    conIds.push_back(l.id);
  }

  // The struct holds bare pointers into the vectors above and into p, so all of them must live
  // until dtCreateNavMeshData has copied the data.
  dtNavMeshCreateParams params{};
  params.verts = p.verts.data();
  params.vertCount = p.vertCount();
  params.polys = p.polys.data();
  params.polyAreas = polyAreas.data();
  params.polyFlags = flags.data();
  params.polyCount = p.polyCount();
  params.nvp = p.nvp;
  params.detailMeshes = p.detailMeshes.data();
  params.detailVerts = p.detailVerts.data();
  params.detailVertsCount = static_cast<int>(p.detailVerts.size() / 3);
  params.detailTris = p.detailTris.data();
  params.detailTriCount = static_cast<int>(p.detailTris.size() / 4);
  params.offMeshConVerts = conVerts.data();
  params.offMeshConRad = conRad.data();
  params.offMeshConFlags = conFlags.data();
  params.offMeshConAreas = conAreas.data();
  params.offMeshConDir = conDir.data();
  params.offMeshConUserID = conIds.data();
  params.offMeshConCount = static_cast<int>(links.size());
  // These three are metres, unlike the cell counts given to Recast under the same names.
  params.walkableHeight = c.agentHeight;
  params.walkableRadius = c.agentRadius;
  params.walkableClimb = c.agentClimb;
  params.tileX = p.tx;
  params.tileY = p.ty;
  params.tileLayer = 0;
  std::copy(p.bmin, p.bmin + 3, params.bmin);
  std::copy(p.bmax, p.bmax + 3, params.bmax);
  params.cs = c.cs;
  params.ch = c.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    error = "tile data";
    return false;
  }
  return true;
}

}  // namespace engine::navtiles
