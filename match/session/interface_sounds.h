// The interface sounds that buttons and popups of every room play. The application object (`aus`,
// match/) owns the clips and fills these hooks when it wakes, so a room below it plays them
// without knowing it; with no application object they play nothing.
//
//   InterfaceSounds::Click();   // a button handler
#pragma once

#include <functional>

struct InterfaceSounds {
  static inline std::function<void()> click;    // at most one click per debounce delay
  static inline std::function<void()> success;  // every time, overlapping

  static void Click() {
    if (click) click();
  }
  static void Success() {
    if (success) success();
  }
};
