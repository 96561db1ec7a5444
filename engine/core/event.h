// Events: listeners subscribe and keep the returned token as a member; destroying the token
// unsubscribes, so a destroyed listener is never called. Safe against (un)subscribing while firing.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class EventToken {
 public:
  EventToken() = default;
  explicit EventToken(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  EventToken(EventToken&& o) noexcept : unsubscribe_(std::move(o.unsubscribe_)) { o.unsubscribe_ = nullptr; }
  EventToken& operator=(EventToken&& o) noexcept {
    if (this != &o) { Reset(); unsubscribe_ = std::move(o.unsubscribe_); o.unsubscribe_ = nullptr; }
    return *this;
  }
  EventToken(const EventToken&) = delete;
  EventToken& operator=(const EventToken&) = delete;
  ~EventToken() { Reset(); }
  void Reset() {
    if (unsubscribe_) { auto u = std::move(unsubscribe_); unsubscribe_ = nullptr; u(); }
  }
  explicit operator bool() const { return static_cast<bool>(unsubscribe_); }

 private:
  std::function<void()> unsubscribe_;
};

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  Event() : core_(std::make_shared<Core>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] EventToken Subscribe(Listener listener) {
    int id = core_->nextId++;
    core_->listeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
    std::weak_ptr<Core> weak = core_;
    return EventToken([weak, id] {
      if (auto c = weak.lock()) {
        auto& ls = c->listeners;
        ls.erase(std::remove_if(ls.begin(), ls.end(), [id](const Entry& e) { return e.id == id; }), ls.end());
      }
    });
  }

  // Calls every listener subscribed at the moment of the call that is still subscribed when its
  // turn comes.
  void Invoke(Args... args) {
    auto core = core_;  // keep alive if a listener destroys the owner
    std::vector<std::pair<int, std::weak_ptr<Listener>>> snapshot;
    snapshot.reserve(core->listeners.size());
    for (auto& e : core->listeners) snapshot.emplace_back(e.id, e.fn);
    for (auto& [id, weakFn] : snapshot) {
      auto fn = weakFn.lock();
      if (!fn) continue;
      bool still = std::any_of(core->listeners.begin(), core->listeners.end(),
                               [id = id](const Entry& e) { return e.id == id; });
      if (still) (*fn)(args...);
    }
  }
  void operator()(Args... args) { Invoke(args...); }

  size_t listenerCount() const { return core_->listeners.size(); }
  void Clear() { core_->listeners.clear(); }

 private:
  struct Entry {
    int id;
    std::shared_ptr<Listener> fn;
  };
  struct Core {
    std::vector<Entry> listeners;
    int nextId = 1;
  };
  std::shared_ptr<Core> core_;
};

}  // namespace engine
