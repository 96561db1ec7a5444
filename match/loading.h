// The loading panel: shows a text and fills a bar from 0 to 1 over a given time, then hides and
// calls back. A new request replaces the running one, whose callback is then dropped (the thermal
// view relies on the last request winning).
//
//   Loading::ShowLoading(0.7f, "开启中", [] { ... });
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class Loading : public engine::Component {
 public:
  static inline Loading* Instance = nullptr;

  engine::Ref<engine::GameObject> loadingPanel;
  engine::Ref<engine::Image> bar;   // filled 0..1
  engine::Ref<engine::Text> label;  // the request's text

  void Awake() override;
  void OnDestroy() override;

  // Without a loading component or panel: the warning "loadingPanel未赋值" and the callback now.
  static void ShowLoading(float Time, const std::string& text, std::function<void()> callback);
  void Show(float seconds, const std::string& text, std::function<void()> callback);

 private:
  engine::Routine Fill(float seconds);
  void Finish();
  engine::RoutineHandle fill_;
  std::function<void()> pending_;
};
