// Half floats: exact values, the edges of the range and the rounding of what falls between.
#include "engine/core/half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

// Each row pairs a float with the exact bits it must pack to. At the top of the range halves are
// 32 apart, so 65519 still rounds down to 65504, while 65520 lies midway to the next step and
// becomes infinity.
TEST(HalfFloat, ConvertsTheEdgesOfTheRangeAndRoundsToNearestEven) {
  struct Case {
    const char* name;
    float value;
    uint16_t half;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"zero", 0.0f, 0x0000},
      {"negative zero", -0.0f, 0x8000},
      {"one", 1.0f, 0x3c00},
      {"minus two", -2.0f, 0xc000},
      {"a light above one", 2.5f, 0x4100},
      {"small", 0.0625f, 0x2c00},
      {"minus small", -0.0625f, 0xac00},
      {"largest half", 65504.0f, 0x7bff},
      {"just under the overflow tie", 65519.0f, 0x7bff},
      {"the overflow tie", 65520.0f, 0x7c00},
      {"past the range", 1e6f, 0x7c00},
      {"minus past the range", -1e6f, 0xfc00},
      {"infinity", inf, 0x7c00},
      {"smallest normal", 0x1p-14f, 0x0400},
      {"largest subnormal", 1023 * 0x1p-24f, 0x03ff},
      {"smallest subnormal", 0x1p-24f, 0x0001},
      {"half the smallest subnormal ties to zero", 0x1p-25f, 0x0000},
      {"just over half the smallest subnormal", 0x1.01p-25f, 0x0001},
      {"minus subnormal", -3 * 0x1p-24f, 0x8003},
      {"subnormal rounding up into the normals", 1023.6f * 0x1p-24f, 0x0400},
      {"far below the subnormals", 1e-10f, 0x0000},
      {"tie between 1 and its next half goes to even 1", 1.0f + 0x1p-11f, 0x3c00},
      {"tie above an odd mantissa goes up", 1.0f + 3 * 0x1p-11f, 0x3c02},
      {"just above the tie rounds up", 1.0f + 0x1.002p-11f, 0x3c01},
      {"just below the tie rounds down", 1.0f + 0x1.ffcp-12f, 0x3c00},
      {"mantissa carry into the exponent", 2.0f - 0x1p-12f, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FloatToHalf(c.value), c.half);
  }
  // NaN has many bit patterns, so the checks ask for a full exponent and a nonzero mantissa; with
  // a zero mantissa it would be infinity.
  const uint16_t nan = FloatToHalf(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7c00, 0x7c00);
  EXPECT_NE(nan & 0x03ff, 0);
  EXPECT_TRUE(std::isnan(HalfToFloat(nan)));
}

// Every half comes back as itself, so packed values read back exactly what was written.
TEST(HalfFloat, EveryHalfSurvivesTheTripThroughFloat) {
  // The counter is wider than 16 bits because a uint16_t could never pass 0xffff and the loop
  // would not end.
  for (uint32_t h = 0; h <= 0xffff; ++h) {
    const float f = HalfToFloat(static_cast<uint16_t>(h));
    // NaN halves don't keep their mantissa: 0x7c01 would come back as 0x7e00.
    if (std::isnan(f)) continue;
    ASSERT_EQ(FloatToHalf(f), h) << std::hex << h;
  }
  // A round trip can't show an error that both directions share, so known values are checked too:
  // 0xc100 has exponent 16 and mantissa 256, giving -(1 + 256/1024) * 2 = -2.5.
  EXPECT_EQ(HalfToFloat(0x7bff), 65504.0f);
  EXPECT_EQ(HalfToFloat(0x0001), 0x1p-24f);
  EXPECT_EQ(HalfToFloat(0xc100), -2.5f);
  EXPECT_EQ(HalfToFloat(0xfc00), -std::numeric_limits<float>::infinity());
}
