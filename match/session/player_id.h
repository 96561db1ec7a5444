// The player's id: eight characters stored once under "hs", shown in the menu and sent with the
// version query. The application object creates it on the menu's first frame, the store login
// when it comes first.
#pragma once

#include <string>
#include <string_view>

struct PlayerId {
  static constexpr const char* kKey = "hs";
  static constexpr int kLength = 8;
  // No I, O, i, j, l: an id is read off the screen and typed in.
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghkmnopqrstuvwxyz0123456789";

  // `length` characters drawn uniformly from kAlphabet by a generator seeded from the operating
  // system's entropy source.
  static std::string Generate(int length);
  // Stores a new id unless one is stored; true when this call stored it.
  static bool EnsureStored();
  static std::string Stored();
};
