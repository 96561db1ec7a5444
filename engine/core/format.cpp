/*
 * Turns numbers into text by C#-style format strings and fills placeholders with the results.
 * FormatComposite splits each placeholder into index, alignment and format, then asks the argument
 * for its text, which goes to FormatInteger or FormatDouble for numbers. Integers handle the D, X
 * and N forms on their own digits and pass the other formats on to FormatDouble. Fixed and custom
 * forms share ToFixed, which rounds on decimal digits and not in binary, while the default form
 * goes through Shortest.
 */
#include "engine/core/format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

// Digits of |v| rounded half away from zero to `decimals` places, as "intpart" and "frac".
struct Fixed {
  // After ToFixed this holds at least one digit and no needless leading zeros, and frac holds
  // exactly the requested number of digits, so it is empty for zero decimals.
  std::string intPart;
  std::string frac;
  bool negative = false;
};

// Works on the absolute value and keeps the sign apart. For 2.25 with one decimal the text starts
// "2.25", the kept digits are "22", the next digit 5 rounds them up to "23", and the split gives
// "2" and "3".
Fixed ToFixed(double v, int decimals) {
  Fixed f;
  f.negative = std::signbit(v) && v != 0.0;
  double a = std::fabs(v);
  // Exact expansion with spare digits, then our own rounding of the tail.
  int spare = 30;
  std::string s = fmt::format("{:.{}f}", a, decimals + spare);
  auto dot = s.find('.');
  std::string ip = s.substr(0, dot);
  std::string fp = s.substr(dot + 1);
  std::string keep = fp.substr(0, decimals);
  // One digit decides: a tie has 5 here and goes up, which is away from zero because the sign was
  // taken off.
  bool roundUp = fp[decimals] >= '5';
  std::string digits = ip + keep;
  // Adds one to the last kept digit and carries through nines. 999.5 with no decimals goes from
  // "999" to "000", runs off the front and gets a leading 1, giving "1000".
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0) {
      if (digits[i] == '9') { digits[i] = '0'; --i; }
      else { digits[i]++; break; }
    }
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  f.intPart = digits.substr(0, digits.size() - decimals);
  f.frac = digits.substr(digits.size() - decimals);
  // Strip leading zeros but keep one.
  size_t nz = f.intPart.find_first_not_of('0');
  f.intPart = nz == std::string::npos ? "0" : f.intPart.substr(nz);
  // A value that rounds to zero loses its minus, so -0.4 with no decimals prints "0".
  if (f.intPart == "0" && f.frac.find_first_not_of('0') == std::string::npos) f.negative = false;
  return f;
}

// Takes digits without a sign, which would be counted as a digit. A comma follows a digit when the
// number of digits left is a multiple of three: 1234567 gets one after the 1 and one after the 4.
std::string Group(const std::string& intPart) {
  std::string out;
  int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    out += intPart[i];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

std::string Join(const Fixed& f, bool group) {
  std::string s = f.negative ? "-" : "";
  s += group ? Group(f.intPart) : f.intPart;
  if (!f.frac.empty()) s += "." + f.frac;
  return s;
}

// Shortest round-trip text, switching to "1E+15" style outside 1e-5 .. 1e15 like the original.
std::string Shortest(double v, bool isFloat) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  std::string s = isFloat ? fmt::format("{:e}", static_cast<float>(v)) : fmt::format("{:e}", v);
  // s = [-]d[.ddd]e[+-]XX
  bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  auto e = s.find('e');
  std::string mant = s.substr(0, e);
  int exp = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (char c : mant) if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // Returns before the sign is put back, so negative zero prints as "0" too.
  if (digits == "0") return "0";
  // 1e20 has digits "1" and exponent 20, so it becomes "1E+20". The exponent gets at least two
  // digits, as in "1E-06".
  if (exp >= 15 || exp < -5) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += fmt::format("E{}{:02}", exp < 0 ? '-' : '+', std::abs(exp));
  } else if (exp < 0) {
    // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the digit.
    out = "0." + std::string(-exp - 1, '0') + digits;
  } else {
    // With too few digits to reach the point, zeros fill up: 100 is "1" with exponent 2 and gets
    // two. Otherwise the point goes inside, as in 1.5 from "15" with exponent 0.
    if (static_cast<int>(digits.size()) <= exp + 1) {
      out = digits + std::string(exp + 1 - digits.size(), '0');
    } else {
      out = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
    }
  }
  return neg ? "-" + out : out;
}

// Reads the number after the format letter. The fallback comes back both when there is no number
// and when a non-digit follows, so callers pass -1 to tell a standard form from a custom pattern.
// The cap at 99 also keeps p from overflowing.
int PrecisionOf(std::string_view f, int fallback) {
  if (f.size() <= 1) return fallback;
  int p = 0;
  for (char c : f.substr(1)) {
    if (c < '0' || c > '9') return fallback;
    p = p * 10 + (c - '0');
    if (p > 99) return 99;
  }
  return p;
}

// Custom patterns: "00", "0.0", "#,##0.00", "0.##", "0%", with literal text around them.
std::string Custom(double v, std::string_view pat) {
  bool percent = pat.find('%') != std::string_view::npos;
  // Only the value is scaled here; the percent sign itself is copied with the literal text.
  if (percent) v *= 100.0;
  size_t first = pat.find_first_of("0#");
  // A pattern without a digit place prints as it stands, whatever the value.
  if (first == std::string_view::npos) return std::string(pat);
  size_t last = pat.find_last_of("0#");
  std::string_view prefix = pat.substr(0, first);
  std::string_view body = pat.substr(first, last - first + 1);
  std::string_view suffix = pat.substr(last + 1);
  auto dot = body.find('.');
  std::string_view ip = body.substr(0, dot);
  std::string_view fp = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
  bool group = ip.find(',') != std::string_view::npos;
  int minInt = 0;
  for (char c : ip) if (c == '0') minInt++;
  int maxFrac = 0, minFrac = 0;
  for (char c : fp) {
    // A '0' makes its own place and those before it mandatory, while '#' only allows one more.
    // "0.##" allows two places and requires none, so 2.5 becomes "2.50" and is trimmed to "2.5".
    if (c == '0') { maxFrac++; minFrac = maxFrac; }
    else if (c == '#') maxFrac++;
  }
  Fixed f = ToFixed(v, maxFrac);
  while (static_cast<int>(f.frac.size()) > minFrac && !f.frac.empty() && f.frac.back() == '0') f.frac.pop_back();
  if (f.intPart == "0" && minInt == 0) f.intPart.clear();
  while (static_cast<int>(f.intPart.size()) < minInt) f.intPart.insert(f.intPart.begin(), '0');
  std::string num = f.negative ? "-" : "";
  num += group ? Group(f.intPart) : f.intPart;
  if (!f.frac.empty()) num += "." + f.frac;
  // A pattern such as "#" drops the lone zero above, so zero would otherwise print as nothing.
  if (num.empty() || num == "-") num = "0";
  return std::string(prefix) + num + std::string(suffix);
}

std::string FormatDouble(double v, std::string_view f, bool isFloat) {
  if (f.empty() || f == "G" || f == "g" || f == "R" || f == "r") return Shortest(v, isFloat);
  // NaN and infinity must leave here, since ToFixed expects digits and a decimal point.
  if (std::isnan(v) || std::isinf(v)) return Shortest(v, isFloat);
  char k = f[0];
  // "00" also passes this test, because its second character reads as a precision. It matches no
  // letter in the switch and still ends up in Custom.
  bool standard = f.size() == 1 || PrecisionOf(f, -1) >= 0;
  if (standard) {
    switch (k) {
      case 'F': case 'f': return Join(ToFixed(v, PrecisionOf(f, 2)), false);
      case 'N': case 'n': return Join(ToFixed(v, PrecisionOf(f, 2)), true);
      case 'P': case 'p': return Join(ToFixed(v * 100.0, PrecisionOf(f, 2)), true) + "%";
      case 'D': case 'd': {
        Fixed fx = ToFixed(v, 0);
        int w = PrecisionOf(f, 0);
        while (static_cast<int>(fx.intPart.size()) < w) fx.intPart.insert(fx.intPart.begin(), '0');
        return Join(fx, false);
      }
      case 'E': case 'e': {
        // The exponent is rewritten with at least three digits: 1500 with "E" gives
        // "1.500000E+003".
        std::string s = fmt::format("{:.{}e}", v, PrecisionOf(f, 6));
        auto e = s.find('e');
        int exp = std::atoi(s.c_str() + e + 1);
        return s.substr(0, e) + fmt::format("{}{}{:03}", k, exp < 0 ? '-' : '+', std::abs(exp));
      }
      default: break;
    }
  }
  return Custom(v, f);
}

std::string FormatInteger(int64_t i, uint64_t u, bool isUnsigned, std::string_view f) {
  auto plain = [&] { return isUnsigned ? std::to_string(u) : std::to_string(i); };
  if (f.empty() || f == "G" || f == "g") return plain();
  char k = f[0];
  if ((f.size() == 1 || PrecisionOf(f, -1) >= 0)) {
    if (k == 'D' || k == 'd') {
      int w = PrecisionOf(f, 0);
      bool neg = !isUnsigned && i < 0;
      // Negating as unsigned gives the right magnitude even for the smallest int64_t, whose
      // positive counterpart does not fit the signed type.
      std::string digits = isUnsigned ? std::to_string(u)
                                      : std::to_string(neg ? -static_cast<uint64_t>(i) : static_cast<uint64_t>(i));
      while (static_cast<int>(digits.size()) < w) digits.insert(digits.begin(), '0');
      return neg ? "-" + digits : digits;
    }
    if (k == 'X' || k == 'x') {
      uint64_t bits = isUnsigned ? u : static_cast<uint64_t>(i);
      // The argument was widened to 64 bits, so the upper half is cut off for values in the 32-bit
      // range: -1 prints as FFFFFFFF and not as sixteen digits.
      if (!isUnsigned && i >= INT32_MIN && i <= INT32_MAX) bits &= 0xffffffffu;
      std::string s = k == 'X' ? fmt::format("{:X}", bits) : fmt::format("{:x}", bits);
      int w = PrecisionOf(f, 0);
      while (static_cast<int>(s.size()) < w) s.insert(s.begin(), '0');
      return s;
    }
    if (k == 'N' || k == 'n') {
      // Exact for every 64-bit value: group the decimal digits ourselves.
      bool neg = !isUnsigned && i < 0;
      std::string digits = isUnsigned ? std::to_string(u)
                                      : std::to_string(neg ? -static_cast<uint64_t>(i) : static_cast<uint64_t>(i));
      int p = PrecisionOf(f, 2);
      std::string s = (neg ? "-" : "") + Group(digits);
      // An integer has no fraction, so the decimals are plain zeros: 1234 with "N2" gives
      // "1,234.00".
      if (p > 0) s += "." + std::string(p, '0');
      return s;
    }
  }
  return FormatDouble(isUnsigned ? static_cast<double>(u) : static_cast<double>(i), f, false);
}

}  // namespace

std::string FormatArg::ToString(std::string_view f) const {
  switch (kind_) {
    case Kind::Int: return FormatInteger(i_, 0, false, f);
    case Kind::UInt: return FormatInteger(0, u_, true, f);
    // The flag lets Shortest narrow the stored double back to float before it picks digits.
    case Kind::Float: return FormatDouble(d_, f, true);
    case Kind::Double: return FormatDouble(d_, f, false);
    case Kind::Bool: return i_ ? "True" : "False";
    case Kind::String: return std::string(s_);
  }
  return {};
}

std::string FormatNumber(double value, std::string_view format) { return FormatDouble(value, format, false); }

std::string FormatComposite(std::string_view text, std::initializer_list<FormatArg> argList) {
  std::vector<const FormatArg*> args;
  // The pointers refer to the list's own array, which outlives this call.
  for (auto& a : argList) args.push_back(&a);
  std::string out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Doubled braces are checked before placeholders, so "{{0}}" prints "{0}" and is not filled
    // in.
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') { out += '{'; i += 2; continue; }
    if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') { out += '}'; i += 2; continue; }
    if (c != '{') { out += c; ++i; continue; }
    size_t close = text.find('}', i);
    if (close == std::string_view::npos) { out += text.substr(i); break; }
    std::string_view item = text.substr(i + 1, close - i - 1);
    std::string_view spec;
    // The format is cut off before the comma is looked for, so the comma in "{0:#,##0}" is not
    // taken for an alignment.
    auto colon = item.find(':');
    if (colon != std::string_view::npos) { spec = item.substr(colon + 1); item = item.substr(0, colon); }
    int align = 0;
    auto comma = item.find(',');
    std::string_view indexText = item.substr(0, comma);
    bool okIndex = !indexText.empty();
    size_t index = 0;
    for (char d : indexText) {
      if (d == ' ') continue;
      if (d < '0' || d > '9') { okIndex = false; break; }
      index = index * 10 + (d - '0');
    }
    if (comma != std::string_view::npos) align = std::atoi(std::string(item.substr(comma + 1)).c_str());
    if (!okIndex || index >= args.size()) {
      // A broken placeholder stays visible rather than failing the whole text.
      out += text.substr(i, close - i + 1);
      i = close + 1;
      continue;
    }
    std::string s = args[index]->ToString(spec);
    // Positive widths pad on the left and negative ones on the right: 42 at width 5 gets three
    // spaces in front. Longer text is not cut.
    if (align > 0 && static_cast<int>(s.size()) < align) s.insert(0, align - s.size(), ' ');
    if (align < 0 && static_cast<int>(s.size()) < -align) s.append(-align - s.size(), ' ');
    out += s;
    i = close + 1;
  }
  return out;
}

}  // namespace engine
