/*
 * Stands humanoid bodies in an evenly spaced line and returns them in order from the first.
 */
#include "app/range_targets.h"

#include "match/shooting_range.h"
#include "weapons/damage/idamageable.h"

namespace app {

std::vector<HumanoidBody> BuildTargetRow(engine::Scene& scene, const engine::Vector3& first, const engine::Vector3& step,
                                         int count) {
  std::vector<HumanoidBody> row;
  // With first at x = 0, a step of 2 along x and a count of 3, they stand at 0, 2 and 4. A count
  // of zero or less gives an empty row.
  for (int i = 0; i < count; ++i) {
    HumanoidBody body = CreateHumanoidBody(scene, "Target", first + step * static_cast<float>(i));
    body.receiver->team = IDamageable::Team::Red;
    body.object->AddComponent<dummy>();
    row.push_back(body);
  }
  return row;
}

}  // namespace app
