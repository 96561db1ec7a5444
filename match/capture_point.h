// A zone of the capture-point mode. Its progress runs from -1 (held by Red) to +1 (held by
// Blue), moving while fighters of one side only stand inside; with both sides inside it holds
// (Contesting). A held point adds tickets to its side; the player inside scores.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/components.h"
#include "ui/capture_point_base.h"
#include "weapons/damage/idamageable.h"

class CapturePoint : public CapturePointBase {
 public:
  enum class State { Neutral = 0, Blue = 1, Red = 2, Contesting = 3 };
  using Team = IDamageable::Team;

  float radius = 5;  // metres, measured across the ground
  Team owner = Team::None;
  State state = State::Neutral;
  // capturePointName, index and progress: CapturePointBase.
  // Authored per point.
  float captureSpeed = 0.2f;    // progress per second
  float scoreInterval = 1;      // seconds between the player's scores inside
  int score = 10;               // per interval
  float ticketInterval = 2;     // seconds between tickets of a held point
  int ticketAmount = 1;

  bool playerInside = false;
  bool scoring = false;
  engine::Ref<engine::MeshRenderer> circle;  // its colour shows the holder
  engine::Color baseColor{1, 1, 1, 0.5f};
  engine::Color blueColor{0.17f, 0.55f, 0.88f, 0.5f};
  engine::Color redColor{1, 0.48f, 0.48f, 0.5f};

  void Update() override;
  void Reset();
  bool Contains(const engine::Vector3& position) const;
  // Fully held by `team` (the respawn rule of the mode).
  bool HeldBy(Team team) const;
  // One step of the capture, with the sides' fighters counted inside.
  void Step(float dt, int blueInside, int redInside);
  void AddPlayerScore();
  engine::Color circleColor() const { return circleColor_; }

 private:
  void Capture(Team team);
  void SetCircleColor(const engine::Color& c);
  float scoreTimer_ = 0;
  float ticketTimer_ = 0;
  engine::Color circleColor_{1, 1, 1, 0.5f};
};

// One screen icon per capture point.
class CapturePointUIManager : public engine::Component {
 public:
  static inline CapturePointUIManager* Instance = nullptr;  // may be absent

  engine::Ref<engine::GameObject> iconParent;  // a canvas object

  void Awake() override;
  void OnDestroy() override;
  void Clear();
  void StartGame(const std::vector<engine::Ref<CapturePoint>>& points);
  void UpdateAlpha();
  int iconCount() const;
  float iconAlpha(int i) const;

 private:
  std::vector<engine::Ref<engine::GameObject>> icons_;
};
