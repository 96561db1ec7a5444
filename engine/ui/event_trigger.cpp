/*
 * Keeps one separately allocated callback per event type, so references from Add survive later
 * additions; Fire invokes the one matching the incoming event.
 */
#include "engine/ui/event_trigger.h"

namespace engine {

UiEvent<BaseEventData&>& EventTrigger::Add(EventTriggerType type) {
  for (auto& e : triggers_)
    if (e->eventID == type) return e->callback;
  triggers_.push_back(std::make_unique<Entry>());
  triggers_.back()->eventID = type;
  return triggers_.back()->callback;
}

void EventTrigger::Fire(EventTriggerType type, BaseEventData& e) {
  for (auto& entry : triggers_)
    if (entry->eventID == type) entry->callback.Invoke(e);
}

}  // namespace engine
