// The capture-point list of the HUD: one OccupationPointItem per point, ordered by `index`, each
// showing the point's name and its capture progress in the colour of the side taking it.
// Refreshed every 0.5 s while shown; the driver hands it the match's points.
#pragma once

#include <limits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/ui/widgets.h"
#include "ui/capture_point_base.h"

class OccupationPointItem : public engine::Component {
 public:
  engine::Ref<engine::Image> progressImage, statusImage;
  engine::Ref<engine::Text> pointNameText, progressText;
  engine::Ref<CapturePointBase> linkedPoint;
  float lastProgress = std::numeric_limits<float>::lowest();  // forces the first refresh

  void Setup(CapturePointBase& capturePoint);
  void Refresh();
};

class OccupationPointManager : public engine::Component {
 public:
  static inline OccupationPointManager* Instance = nullptr;
  static constexpr float kRefreshSeconds = 0.5f;

  engine::Prefab pointItemPrefab;  // empty: a plain row
  engine::Ref<engine::GameObject> contentParent;
  std::vector<engine::Ref<CapturePointBase>> capturePoints;
  std::vector<engine::Ref<OccupationPointItem>> pointItems;
  float lastUpdateTime = 0;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // Rebuilds the items from the points, ordered by index.
  void RefreshCapturePoints(const std::vector<engine::Ref<CapturePointBase>>& points);
  void Show();
  void Hide();
  bool shown() const;
  void ClearPointItems();
  void RefreshAllItems();

 private:
  OccupationPointItem& CreateItem(engine::Transform& parent);
};
