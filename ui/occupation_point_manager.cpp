/*
 * Builds one row per live capture point and keeps its name, colour, bar and percentage in step
 * with the point's progress. RefreshCapturePoints replaces the whole list; after that Update polls
 * the rows on a timer and Show polls them at once. A row repaints only when its point's progress
 * has moved noticeably since the last paint.
 */
#include "ui/occupation_point_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/ui_factory.h"

namespace {
constexpr engine::Color kBlue{0.17f, 0.55f, 0.88f, 0.7f};
constexpr engine::Color kRed{1, 0.48f, 0.48f, 0.7f};
// Progress from -0.01 to 0.01 counts as nobody's and is drawn white.
constexpr float kColourThreshold = 0.01f;
constexpr float kSameProgress = 1e-6f;
}  // namespace

// A new row holds the lowest float as lastProgress, so Refresh paints it here without waiting for
// the timer.
void OccupationPointItem::Setup(CapturePointBase& capturePoint) {
  linkedPoint = capturePoint;
  if (auto* t = pointNameText.get()) t->SetText(capturePoint.capturePointName);
  Refresh();
}

void OccupationPointItem::Refresh() {
  CapturePointBase* point = linkedPoint.get();
  if (!point) return;
  const float p = point->progress;
  const bool initial = lastProgress == std::numeric_limits<float>::lowest();
  const float scale = std::max(std::fabs(p), std::fabs(lastProgress));
  // The tolerance scales with the values: near 0.5 a change of up to 0.0000005 is ignored, while a
  // move from 0 to 0.0001 still repaints.
  if (!initial && std::fabs(p - lastProgress) <= kSameProgress * std::max(scale, 1e-30f)) return;
  lastProgress = p;
  const engine::Color colour = p > kColourThreshold ? kBlue : p < -kColourThreshold ? kRed : engine::Color::white();
  if (auto* i = statusImage.get()) i->color = colour;
  if (auto* i = progressImage.get()) {
    i->color = colour;
    i->SetFillAmount(std::fabs(p));
  }
  // Rounded to the nearest whole percent, so 0.996 already reads "100%".
  if (auto* t = progressText.get()) t->SetText(std::to_string(static_cast<int>(std::nearbyint(std::fabs(p) * 100))) + "%");
}

void OccupationPointManager::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void OccupationPointManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

OccupationPointItem& OccupationPointManager::CreateItem(engine::Transform& parent) {
  if (pointItemPrefab) {
    engine::GameObject& go = engine::Instantiate(pointItemPrefab, &parent);
    if (auto* item = go.GetComponent<OccupationPointItem>()) return *item;
    return go.AddComponent<OccupationPointItem>();
  }
  engine::GameObject& go = engine::UiFactory::CreateObject(parent, "OccupationPointItem");
  engine::UiFactory::Place(go, {0, 0}, {220, 40});
  auto& item = go.AddComponent<OccupationPointItem>();
  auto& bar = engine::UiFactory::CreateImage(go.transform(), "Progress");
  bar.type = engine::Image::Type::Filled;
  bar.fillMethod = engine::Image::FillMethod::Horizontal;
  item.progressImage = bar;
  item.pointNameText = engine::UiFactory::CreateText(go.transform(), "Name", "", 22, engine::TextAnchor::MiddleLeft);
  item.progressText = engine::UiFactory::CreateText(go.transform(), "Percent", "", 22, engine::TextAnchor::MiddleRight);
  return item;
}

// ClearPointItems walks pointItems, so it has to run before the list is emptied; the other way
// round the old rows would stay on screen.
void OccupationPointManager::RefreshCapturePoints(const std::vector<engine::Ref<CapturePointBase>>& points) {
  ClearPointItems();
  pointItems.clear();
  capturePoints.clear();
  for (const auto& p : points)
    if (p.get()) capturePoints.push_back(p);
  // Empty refs were dropped above because the comparison dereferences both sides. Points with
  // equal indexes keep the caller's order.
  std::stable_sort(capturePoints.begin(), capturePoints.end(),
                   [](const auto& a, const auto& b) { return a->index < b->index; });
  engine::Transform& parent = contentParent.get() ? contentParent->transform() : transform();
  for (const auto& p : capturePoints) {
    OccupationPointItem& item = CreateItem(parent);
    item.Setup(*p.get());
    pointItems.push_back(item);
  }
}

void OccupationPointManager::Show() {
  if (auto* c = contentParent.get()) c->SetActive(true);
  RefreshAllItems();
}

void OccupationPointManager::Hide() {
  if (auto* c = contentParent.get()) c->SetActive(false);
}

// Without a content parent Show and Hide switch nothing, so the answer is this object's own active
// flag.
bool OccupationPointManager::shown() const {
  const engine::GameObject* c = contentParent.get();
  return c ? c->activeSelf() : gameObject().activeSelf();
}

// Destroys the row objects but leaves their refs in the list; emptying it is up to the caller.
void OccupationPointManager::ClearPointItems() {
  for (auto& item : pointItems)
    if (auto* i = item.get()) engine::Destroy(i->gameObject());
}

// Items destroyed by ClearPointItems stay listed until the next rebuild and are skipped.
void OccupationPointManager::RefreshAllItems() {
  for (auto& item : pointItems)
    if (auto* i = item.get()) i->Refresh();
}

void OccupationPointManager::Update() {
  const float now = engine::Time::time();
  // A poll made by Show does not move lastUpdateTime, so the timer keeps its own rhythm.
  if (now - lastUpdateTime < kRefreshSeconds) return;
  lastUpdateTime = now;
  RefreshAllItems();
}
