// The C#-style composite formatter, on the forms the game's texts use.
#include <gtest/gtest.h>

#include "engine/core/format.h"

using engine::Format;

// Compares finished texts, so each row runs the whole path from placeholder parsing to digit
// rounding. A new format form needs just one more row.
TEST(Format, TableOfGameTexts) {
  struct Case {
    std::string got, want;
  };
  // Rows sit on the edges of the code. 999.5 with N0 carries into a new digit before grouping, and
  // -0.4 with F0 loses its sign. The largest int64_t would come out ending in 808 if it passed
  // through double, so that row holds the N form to the integer's own digits. "{0:00}" with an
  // integer reaches the custom patterns through FormatInteger and FormatDouble.
  const Case cases[] = {
      {Format("{0}", 5), "5"},
      {Format("{0} -> {1}", 100, 200), "100 -> 200"},
      {Format("{1}{0}", "a", "b"), "ba"},
      {Format("{0:F1}", 2.25f), "2.3"},     // exact value of 2.25f is a tie: away from zero
      {Format("{0:F1}", 0.05), "0.1"},      // 0.05 is slightly above the tie in binary
      {Format("{0:F1}", 2.44f), "2.4"},
      {Format("{0:F2}", -1.005), "-1.00"},  // -1.00499999... in binary
      {Format("{0:F0}", 2.5), "3"},
      {Format("{0:F0}", -0.4), "0"},
      {Format("{0:N0}", 1234567), "1,234,567"},
      {Format("{0:N0}", -1234), "-1,234"},
      {Format("{0:N0}", int64_t{9223372036854775807}), "9,223,372,036,854,775,807"},
      {Format("{0:N2}", 1234.5), "1,234.50"},
      {Format("{0:N0}", 999.5), "1,000"},
      {Format("{0:00}", 5), "05"},
      {Format("{0:00}:{1:00}", 3, 7), "03:07"},
      {Format("{0:00}", 123), "123"},
      {Format("{0:D2}", 7), "07"},
      {Format("{0:D3}", -7), "-007"},
      {Format("{0:0.00}", 3.14159), "3.14"},
      {Format("{0:0.##}", 2.5), "2.5"},
      {Format("{0:#,##0}", 1234567.0), "1,234,567"},
      {Format("{0:P1}", 0.125), "12.5%"},
      {Format("{0:F1}%", 12.34f), "12.3%"},
      {Format("{0}", 1.5f), "1.5"},
      {Format("{0}", 0.1f), "0.1"},
      {Format("{0}", 100.0f), "100"},
      {Format("{0}", 1e20f), "1E+20"},
      {Format("{0}", 1e-6), "1E-06"},
      {Format("{0}", true), "True"},
      {Format("{0}", -3), "-3"},
      {Format("{{0}} {0}", 1), "{0} 1"},
      {Format("{0,5}|{1,-3}|", 42, "a"), "   42|a  |"},
      {Format("Lv.{0} 已满级", 500), "Lv.500 已满级"},
      {Format("{0:F0}/{1:F0}", 205.0f, 315.25f), "205/315"},
      {Format("检测到内存中的金币数据被篡改: {0} -> {1}", int64_t{5}, int64_t{6}), "检测到内存中的金币数据被篡改: 5 -> 6"},
      {Format("{2}", 1), "{2}"},  // a missing argument stays visible
      {Format("unclosed {0", 1), "unclosed {0"},
      {Format("{0:X}", 255), "FF"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}
