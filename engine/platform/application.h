// Application-wide facts and the quit request the frame loop reads.
#pragma once

#include <string_view>

namespace engine {

class Application {
 public:
  // The one place the game's version, company and product names are written. The data folder is
  // named after the company and product, so changing them moves every player's saves.
  static constexpr std::string_view kVersion = "1.0.0";
  static constexpr std::string_view kCompanyName = "VoxelShooterTeam";
  static constexpr std::string_view kProductName = "VoxelShooter";

  // Asks the frame loop to stop after the current frame; it never exits from inside game code.
  static void Quit();
  static bool QuitRequested();
  static void ResetQuitRequest();  // tests and a restarted loop

  static bool isMobilePlatform();
  static std::string_view version() { return kVersion; }
  static std::string_view platformName();
};

}  // namespace engine
