// The match modes (stored values: never renumber) and their enumeration names.
#pragma once

#include <string_view>

enum class MatchGameMode { Td = 0, Dm = 1, Zombie = 2, freeCam = 3, CapturePoint = 4, Roguelike = 5, Biohazard = 6, DMZ = 7 };

constexpr std::string_view GameModeName(MatchGameMode mode) {
  constexpr std::string_view kNames[] = {"Td", "Dm", "Zombie", "freeCam", "CapturePoint", "Roguelike", "Biohazard", "DMZ"};
  const int i = static_cast<int>(mode);
  return i >= 0 && i < 8 ? kNames[i] : std::string_view("?");
}
