// The development-build switch: developer panels, debug windows and developer shortcuts exist only
// when the build has them (CMake option GAME_DEV_BUILD, on in Debug builds) and the setting has not
// turned them off (--no-dev-tools, or GAME_DEV_TOOLS=0 in the environment).
#pragma once

namespace engine {

class DevTools {
 public:
  static constexpr bool kBuiltIn = GAME_DEV_BUILD != 0;
  static bool Enabled() { return kBuiltIn && enabled_; }
  static void SetEnabled(bool on) { enabled_ = on; }

 private:
  static inline bool enabled_ = true;
};

}  // namespace engine
