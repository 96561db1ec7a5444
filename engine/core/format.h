// Fills composite texts written with C#-style placeholders, as they stand in the game's texts and
// log lines: "{0}", "{1}", "{0:F1}", "{0:N0}", "{0:00}", "{0:D2}", "{0:P1}", "{0,5}", "{{" and "}}".
// Numbers follow the zh-CN conventions of the original ("." decimal, "," groups, "12.5%"), and
// rounding of the fixed forms is half away from zero on the exact value, as there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class FormatArg {
 public:
  enum class Kind { Int, UInt, Float, Double, String, Bool };

  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : kind_(Kind::Int), i_(v) {}  // NOLINT
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>, int> = 0>
  FormatArg(T v) : kind_(Kind::UInt), u_(v) {}  // NOLINT
  FormatArg(float v) : kind_(Kind::Float), d_(v) {}        // NOLINT
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}      // NOLINT
  FormatArg(bool v) : kind_(Kind::Bool), i_(v ? 1 : 0) {}  // NOLINT
  FormatArg(const char* s) : kind_(Kind::String), s_(s ? s : "") {}  // NOLINT
  FormatArg(std::string_view s) : kind_(Kind::String), s_(s) {}      // NOLINT
  FormatArg(const std::string& s) : kind_(Kind::String), s_(s) {}    // NOLINT

  // The text for one placeholder's format string ("" for the default form).
  std::string ToString(std::string_view format) const;

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::string_view s_;
};

std::string FormatComposite(std::string_view composite, std::initializer_list<FormatArg> args);

template <class... Args>
std::string Format(std::string_view composite, const Args&... args) {
  return FormatComposite(composite, {FormatArg(args)...});
}

// The default text of one value, as the original's ToString() gives it ("1.5", "True", "-3").
template <class T>
std::string ToText(const T& v) {
  return FormatArg(v).ToString("");
}

// Single-value forms used directly by game code.
std::string FormatNumber(double value, std::string_view format);  // e.g. ("N0"), ("F1"), ("0.00")

// C#'s Trim(): the string without the white space around it.
inline std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

}  // namespace engine
