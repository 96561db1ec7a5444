// Auto-arrange: consolidate stacks, sort, pack on a worker thread, lift the movable items, apply
// the moves ArrangeItemsPerFrame per frame, restore on failure. One arrange runs at a time.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "engine/core/main_thread.h"
#include "engine/platform/worker.h"
#include "inventory/grid_arrange.h"
#include "inventory/grid_inventory_base.h"

namespace game {

constexpr const char* kArrangeFailedMessage = "整理失败：空间不足";

struct ArrangeSession {
  struct Movable {
    engine::Ref<GridItemUI> item;
    bool rotated = false;  // before the arrange
    engine::Vector2Int cell{-1, -1};
  };
  struct Move {
    engine::Ref<GridItemUI> item;
    engine::Vector2Int cell;
    bool rotated = false;
  };
  engine::Ref<GridInventoryBase> panel;
  std::vector<Movable> movable;  // arrange order
  std::vector<Move> moves;
  bool lifted = false;     // some movable items are out of the grid
  bool allPlaced = false;  // every move was applied
  bool finished = false;
};

// Lives in the routine's frame: when the routine is stopped from outside, the frame is destroyed
// and the finish step still runs. The frame may go while the scheduler walks its list, so the
// finish is handed to the next frame instead of running inside that walk.
struct ArrangeGuard {
  std::shared_ptr<ArrangeSession> session;
  ~ArrangeGuard() {
    if (!session || session->finished) return;
    auto finish = [s = session] {
      if (s->finished) return;
      if (auto* panel = s->panel.get()) {
        panel->FinishArrange(*s, /*stopped=*/true);
      } else {
        s->finished = true;
        GridInventoryBase::_isArrangeInProgress = false;
      }
    };
    if (!session->panel.get())
      finish();
    else
      engine::MainThread::Post(std::move(finish));
  }
};

bool GridInventoryBase::AutoArrange() {
  if (_isArrangeInProgress || !gameObject().activeInHierarchy() || gameObject().destroyRequested()) return false;
  auto session = std::make_shared<ArrangeSession>();
  session->panel = this;
  arrange_ = session;
  _isArrangeInProgress = true;
  StartRoutine(ArrangeRoutine(std::move(session)));
  return true;
}

engine::Routine GridInventoryBase::ArrangeRoutine(std::shared_ptr<ArrangeSession> session) {
  ArrangeGuard guard{session};
  ArrangeSession& s = *session;
  OnArrangeStarted();
  ConsolidateStacks();
  co_await engine::NextFrame();
  if (auto* v = view.get()) v->PlaySortedOutSound(*this);
  std::optional<ArrangeSimInput> input = PrepareMovable(s);
  if (!input) {
    FinishArrange(s, false);
    co_return;
  }
  // The search runs on a worker over plain integers; this routine only waits for it.
  auto task = engine::RunOnWorker([in = std::move(*input)] { return RunArrangeSimulation(in); });
  auto result = co_await task;
  if (!result.ok() || !result->has_value() || !TakeMoves(s, result->value())) {
    for (auto& m : s.movable)
      if (GridItemUI* item = m.item.get()) item->rotated = m.rotated;  // nothing has moved
    ShowArrangeFailure();
    FinishArrange(s, false);
    co_return;
  }
  LiftMovable(s, true);
  co_await engine::NextFrame();
  co_await ApplyMoves(s);
  if (s.allPlaced) {
    s.lifted = false;
    if (auto* v = view.get()) v->RecalculateLayout(*this);
    OnContentChanged.Invoke();
  } else {
    RestoreMovable(s);
    ShowArrangeFailure();
  }
  FinishArrange(s, false);
}

// The search's placements as moves of the movable items; false when they do not match them.
bool GridInventoryBase::TakeMoves(ArrangeSession& s, const std::vector<ArrangePlacement>& placements) {
  if (placements.size() != s.movable.size()) return false;
  std::vector<bool> seen(s.movable.size(), false);
  for (const ArrangePlacement& p : placements) {
    const auto index = static_cast<size_t>(p.index);
    if (p.index < 0 || index >= s.movable.size() || seen[index] || !s.movable[index].item.get()) return false;
    seen[index] = true;
    s.moves.push_back({s.movable[index].item, {p.x, p.y}, p.rotated});
  }
  return true;
}

// Places the moves in order, ArrangeItemsPerFrame per frame, stopping at the first refusal.
engine::Routine GridInventoryBase::ApplyMoves(ArrangeSession& s) {
  s.allPlaced = false;
  int placedThisFrame = 0;
  for (const auto& move : s.moves) {
    GridItemUI* item = move.item.get();
    if (!item) co_return;
    item->rotated = move.rotated;
    if (!Place(item, move.cell.x, move.cell.y, false)) co_return;
    if (++placedThisFrame == ArrangeItemsPerFrame) {
      placedThisFrame = 0;
      co_await engine::NextFrame();
    }
  }
  s.allPlaced = true;
}

// Records the movable items in arrange order and builds the search's input; none when nothing
// can move.
std::optional<ArrangeSimInput> GridInventoryBase::PrepareMovable(ArrangeSession& s) {
  std::vector<GridItemUI*> movable;
  ArrangeSimInput input{columns_, rows_, std::nullopt, {}};
  std::vector<int32_t> obstacles;
  for (GridItemUI* item : Items()) {
    if (IsValidItem(item) && !item->isLocked) {
      movable.push_back(item);
      continue;
    }
    // Everything that stays is an obstacle: locked items, and views without a record.
    const engine::Vector2Int size = item->GetSize();
    obstacles.insert(obstacles.end(), {item->gridPosition.x, item->gridPosition.y, size.x, size.y});
  }
  if (movable.empty()) return std::nullopt;
  if (!obstacles.empty()) input.lockedRects = std::move(obstacles);
  // Each item's database index is looked up once, not once per comparison.
  std::vector<ArrangeSortKey> keys;
  keys.reserve(movable.size());
  for (GridItemUI* item : movable) {
    const GridItemData& rec = *item->itemData;
    const int64_t area = int64_t{rec.width} * rec.height;
    keys.push_back({static_cast<int32_t>(std::clamp<int64_t>(area, std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max())),
                    std::max(rec.width, rec.height), GetDatabaseIndex(item), rec.count});
  }
  for (size_t index : ArrangeOrder(keys)) {
    GridItemUI* item = movable[index];
    s.movable.push_back({item, item->rotated, item->gridPosition});
    if (auto* v = view.get()) v->UnselectItem(*this, *item);
    const GridItemData& rec = *item->itemData;
    input.itemSizes.insert(input.itemSizes.end(), {rec.width, rec.height, rec.rotatable ? 1 : 0});
  }
  return input;
}

// Takes the movable items out of the occupancy without events. With clearViews they also lose
// their decorations and their place (the arrange's own lift); the restore keeps them.
void GridInventoryBase::LiftMovable(ArrangeSession& s, bool clearViews) {
  const uint64_t mark = NextScanMark();
  for (auto& m : s.movable)
    if (GridItemUI* item = m.item.get()) item->scanMark_ = mark;
  for (auto& cell : occupancy_) {
    GridItemUI* item = cell.get();
    if (item && item->scanMark_ == mark) {
      cell.Reset();
      --_occupiedCellCount;
    }
  }
  if (clearViews) {
    for (auto& m : s.movable) {
      GridItemUI* item = m.item.get();
      if (!item) continue;
      if (auto* v = view.get()) v->ClearItemDecorations(*this, *item);
      item->currentPanel.Reset();
      item->gridPosition = {-1, -1};
    }
  }
  MarkDirty();
  s.lifted = true;
}

// Puts every movable item back where it was, turned back; first fit, then the overflow list, for
// an item whose cell is gone.
void GridInventoryBase::RestoreMovable(ArrangeSession& s) {
  LiftMovable(s, false);
  for (auto& m : s.movable) {
    GridItemUI* item = m.item.get();
    if (!item) continue;
    item->rotated = m.rotated;
    if (m.cell.x >= 0 && m.cell.y >= 0) {
      if (Place(item, m.cell.x, m.cell.y, false)) continue;
      item->rotated = !m.rotated;
      if (Place(item, m.cell.x, m.cell.y, false)) continue;
      item->rotated = m.rotated;
    }
    if (!AddItem(item, false)) KeepInOverflow(*item, m.cell);
  }
  s.lifted = false;
}

void GridInventoryBase::FinishArrange(ArrangeSession& s, bool stopped) {
  if (s.finished) return;
  s.finished = true;
  auto keep = arrange_;  // s may live only in it
  if (stopped && s.lifted) RestoreMovable(s);
  if (arrange_.get() == &s) arrange_.reset();
  OnArrangeFinished();
  _isArrangeInProgress = false;
  overflowRetryPending_ = true;
  if (savePending_) {
    savePending_ = false;
    SaveData();
  }
}

void GridInventoryBase::StopArrangeIfEnding() {
  if (auto session = arrange_) FinishArrange(*session, /*stopped=*/true);
}

void GridInventoryBase::ShowArrangeFailure() {
  if (auto* hub = controller.get()) hub->ShowMessage(kArrangeFailedMessage);
}

int GridInventoryBase::GetDatabaseIndex(const GridItemUI* item) const {
  const GridItemDatabase* db = itemDatabase();
  if (!IsValidItem(item) || !db) return std::numeric_limits<int>::max();
  const int index = db->IndexOfName(item->itemData->GetNormalizedName());
  return index < 0 ? std::numeric_limits<int>::max() : index;
}

// ---------------------------------------------------------------------------------------------
// Consolidation

void GridInventoryBase::ConsolidateStacks() {
  std::unordered_map<std::string, size_t> groupOf;
  std::vector<std::vector<GridItemUI*>> groups;
  for (GridItemUI* item : Items()) {
    if (!IsValidItem(item) || item->isLocked) continue;
    std::optional<std::string> key = GetStackKey(item->itemData.get());
    if (!key) continue;
    auto [it, added] = groupOf.try_emplace(*key, groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(item);
  }
  for (auto& stacks : groups) ConsolidateGroup(stacks);
}

// The group's units flow into the stacks nearest the top-left, full stacks first. Units beyond
// what the stacks hold at the limit go to new stacks, or stay on the last stack when no new one
// fits: consolidation never loses units.
void GridInventoryBase::ConsolidateGroup(std::vector<GridItemUI*>& stacks) {
  std::stable_sort(stacks.begin(), stacks.end(), [](const GridItemUI* a, const GridItemUI* b) {
    if (a->gridPosition.y != b->gridPosition.y) return a->gridPosition.y < b->gridPosition.y;
    return a->gridPosition.x < b->gridPosition.x;
  });
  const int64_t limit = std::max(1, stacks.front()->itemData->maxCount);
  int64_t total = 0;
  for (const GridItemUI* s : stacks) total += std::max(1, s->itemData->count);
  const int64_t full = total / limit, rest = total % limit;
  const size_t needed = static_cast<size_t>(full + (rest > 0 ? 1 : 0));
  const size_t n = stacks.size();
  std::vector<int64_t> counts(std::min(n, needed));
  for (size_t k = 0; k < counts.size(); ++k) counts[k] = static_cast<int64_t>(k) < full ? limit : rest;
  if (needed > n) {
    int64_t extra = total - static_cast<int64_t>(n) * limit;
    const GridItemData like = *stacks.front()->itemData;
    while (extra > 0) {
      const int64_t c = std::min(extra, limit);
      GridItemUI* stack = CreateStack(like, static_cast<int>(c));
      if (!stack) break;
      if (!AddItem(stack, false)) {
        engine::Destroy(stack->gameObject());
        break;
      }
      extra -= c;
    }
    counts.back() += extra;
  }
  for (size_t k = 0; k < n; ++k) {
    GridItemUI& stack = *stacks[k];
    if (k < counts.size()) {
      SetStackCount(stack, static_cast<int>(std::min<int64_t>(counts[k], std::numeric_limits<int>::max())));
      FireItemUpdated(stack);
    } else {
      RemoveAndDestroy(stack);
    }
  }
}

}  // namespace game
