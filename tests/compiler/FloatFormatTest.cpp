#include "compiler/FloatFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dedavi {
namespace {

struct FloatCase {
  double Value;
  TFloatBytes Bytes;  // least significant first
};

TEST(DeviceFloat, EncodesWithExponentInTopByte) {
  const FloatCase cases[] = {
      {1.0, {0x00, 0x00, 0x00, 0x7F}},
      {-1.0, {0x00, 0x00, 0x80, 0x7F}},
      {0.0, {0x00, 0x00, 0x00, 0x00}},
      {-0.0, {0x00, 0x00, 0x00, 0x00}},
      {0.5, {0x00, 0x00, 0x00, 0x7E}},
      {3.0, {0x00, 0x00, 0x40, 0x80}},
      {0.1, {0xCD, 0xCC, 0x4C, 0x7B}},         // rounded to single precision
      {-123.456, {0x79, 0xE9, 0xF6, 0x85}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDeviceFloat(c.Value), c.Bytes) << c.Value;
    if (c.Value != 0.0) {
      EXPECT_FLOAT_EQ(float(DecodeDeviceFloat(c.Bytes)), float(c.Value)) << c.Value;
    }
  }
}

TEST(DeviceFloat, ExtremesAreHalvedAndExponentRaised) {
  // 4e38 is beyond single precision: stored as 2e38 (exponent FE) with the exponent raised to FF.
  const TFloatBytes big = EncodeDeviceFloat(4e38);
  EXPECT_EQ(big[3], 0xFF);
  EXPECT_EQ(big[2] & 0x80, 0);
  EXPECT_NEAR(DecodeDeviceFloat(big) / 4e38, 1.0, 1e-7);
  EXPECT_NEAR(DecodeDeviceFloat(EncodeDeviceFloat(-4e38)) / -4e38, 1.0, 1e-7);

  // Beyond twice the single-precision range the largest magnitude is kept, sign included.
  EXPECT_EQ(EncodeDeviceFloat(1e39), (TFloatBytes{0xFF, 0xFF, 0x7F, 0xFF}));
  EXPECT_EQ(EncodeDeviceFloat(-1e39), (TFloatBytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_NEAR(DecodeDeviceFloat(EncodeDeviceFloat(1e39)), 6.8e38, 0.01e38);

  // The largest single-precision value is inside the range and stays as it is.
  const TFloatBytes max = EncodeDeviceFloat(3.4028234663852886e38);
  EXPECT_EQ(max, (TFloatBytes{0xFF, 0xFF, 0x7F, 0xFE}));

  // Below the smallest normal value the same halving applies: exponent byte 0 raised to 1.
  const TFloatBytes tiny = EncodeDeviceFloat(1e-39);
  EXPECT_EQ(tiny[3], 0x01);
}

TEST(DeviceFloat, TwentyFourBitFormReadsTopThreeBytes) {
  const TFloatBytes bytes = EncodeDeviceFloat(1.5);
  EXPECT_DOUBLE_EQ(DecodeDeviceFloat24({0x55, bytes[1], bytes[2], bytes[3]}), 1.5);
}

}  // namespace
}  // namespace dedavi
