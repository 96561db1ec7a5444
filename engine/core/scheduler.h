// The routine and delayed-call scheduler behind Component::StartRoutine and Component::Invoke.
// The frame loop runs it in its phases; everything it holds dies with its owner component.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Scheduler {
 public:
  enum class Phase { AfterUpdate, EndOfFrame, AfterFixedStep };

  static RoutineHandle Start(Component& owner, Routine routine);
  static void Stop(const RoutineHandle& handle);
  static void StopRoutinesOwnedBy(const Component* owner);
  static void RunRoutines(Phase phase);

  static void AddInvoke(Component& owner, const Component::InvokeKey& key, std::function<void()> fn,
                        float delay, float repeatRate);
  static void CancelInvokes(const Component* owner, const Component::InvokeKey* key);
  static bool IsInvoking(const Component* owner, const Component::InvokeKey* key);
  static void RunInvokes();

  static size_t routineCount();
  static void Clear();  // tear-down: destroys every routine frame
};

}  // namespace engine
