// The privacy policy texts of the three store channels, shown in the menu's privacy panel. The
// contact address is a build setting and is passed in.
#pragma once

#include <string>
#include <string_view>

namespace PrivacyTexts {

inline constexpr std::string_view kTitle = "隐私政策";

std::string NoPlatform(std::string_view contactEmail);  // 空
std::string Haoyou(std::string_view contactEmail);      // 好游快爆
std::string TapTap(std::string_view contactEmail);      // the menu scene's own text

}  // namespace PrivacyTexts
