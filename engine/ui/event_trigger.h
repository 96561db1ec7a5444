// EventTrigger: callbacks for chosen pointer events on an object, for code that wires events
// without a component of its own (a tab that switches on pointer down).
//
//   auto& trigger = go.AddComponent<EventTrigger>();
//   trigger.Add(EventTriggerType::PointerDown).AddListener(*this, [this](BaseEventData&) { ShowPanel(2); });
//
// Like any drag handler it takes drags itself (inside a scroll view after a long press).
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/ui_event.h"

namespace engine {

enum class EventTriggerType {
  PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, LongPress,
  BeginDrag, Drag, EndDrag, Drop, Scroll, Select, Deselect,
};

class EventTrigger : public Component,
                     public IPointerEnterHandler, public IPointerExitHandler, public IPointerDownHandler,
                     public IPointerUpHandler, public IPointerClickHandler, public ILongPressHandler,
                     public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IDropHandler,
                     public IScrollHandler, public ISelectHandler, public IDeselectHandler {
 public:
  struct Entry {
    EventTriggerType eventID;
    UiEvent<BaseEventData&> callback;
  };

  // The entry for an event type, added when missing.
  UiEvent<BaseEventData&>& Add(EventTriggerType type);
  const std::vector<std::unique_ptr<Entry>>& triggers() const { return triggers_; }

  void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
  void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
  void OnLongPress(PointerEventData& e) override { Fire(EventTriggerType::LongPress, e); }
  void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
  void OnDrop(PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }
  void OnScroll(PointerEventData& e) override { Fire(EventTriggerType::Scroll, e); }
  void OnSelect(BaseEventData& e) override { Fire(EventTriggerType::Select, e); }
  void OnDeselect(BaseEventData& e) override { Fire(EventTriggerType::Deselect, e); }

 private:
  void Fire(EventTriggerType type, BaseEventData& e);
  std::vector<std::unique_ptr<Entry>> triggers_;
};

}  // namespace engine
