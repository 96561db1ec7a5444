// UiEvent: the callback list of a widget (a button's onClick, a slider's onValueChanged).
//
//   button.onClick.AddListener(*this, [this] { StartGame(); });   // dropped once *this is destroyed
//   button.onClick.AddListener([] { ... });                        // kept until RemoveAllListeners
//   auto token = slider.onValueChanged.Subscribe([](float v) { ... });  // kept while the token lives
//   button.onClick.RemoveAllListeners();
#pragma once

#include <functional>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener fn) {
    owned_.push_back({nextId_, event_.Subscribe(std::move(fn))});
    return nextId_++;
  }
  // The listener is skipped once `owner` has been destroyed.
  int AddListener(Component& owner, Listener fn) {
    Ref<Component> ref(owner);
    return AddListener([ref, fn = std::move(fn)](Args... args) {
      if (ref.get()) fn(args...);
    });
  }
  void RemoveListener(int id) {
    std::erase_if(owned_, [id](const Owned& o) { return o.id == id; });
  }
  [[nodiscard]] EventToken Subscribe(Listener fn) { return event_.Subscribe(std::move(fn)); }
  void RemoveAllListeners() {
    owned_.clear();
    event_.Clear();
  }
  void Invoke(Args... args) { event_.Invoke(args...); }
  size_t listenerCount() const { return event_.listenerCount(); }

 private:
  struct Owned {
    int id;
    EventToken token;
  };
  Event<Args...> event_;
  std::vector<Owned> owned_;
  int nextId_ = 1;
};

}  // namespace engine
