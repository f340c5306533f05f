/*
 * Converts between host doubles and the device's 4-byte float layout. Encoding rounds to single
 * precision, takes the IEEE sign, exponent and mantissa fields, and repacks them with the exponent
 * in byte 3. Decoding rebuilds the value in double with ldexp, so an exponent byte raised past the
 * single-precision range still reads back. The 24-bit form zeroes byte 0 and then decodes as
 * usual.
 */
#include "compiler/FloatFormat.h"

#include <bit>
#include <cmath>
#include <limits>

namespace dedavi {

namespace {
constexpr double kHalvingAbove = 3.402823872035e38;
constexpr double kHalvingBelow = 5.8774717541e-39;
}  // namespace

TFloatBytes EncodeDeviceFloat(double value) {
  // Zero and NaN both encode as four zero bytes, which decode as 0.
  if (value == 0.0 || std::isnan(value)) return {0, 0, 0, 0};
  const double magnitude = std::fabs(value);
  uint8_t raise = 0;
  // Halving lets an over-range magnitude fit a float, and the exponent byte gets one added back.
  // For example, 4e38 becomes 2e38 (biased exponent 254), is stored with exponent byte 255, and
  // decodes to about 4e38.
  if (magnitude > kHalvingAbove || magnitude < kHalvingBelow) {
    value /= 2;
    raise = 1;
  }
  float single = static_cast<float>(value);
  if (std::isinf(single)) {
    // Beyond what the format holds even with the raised exponent: keep the largest
    // magnitude rather than let the exponent byte wrap round to a tiny value.
    if (raise) return {0xFF, 0xFF, static_cast<uint8_t>(value < 0 ? 0xFF : 0x7F), 0xFF};
    // Without the raise, an overflow clamps to the largest float, whose exponent field is 254.
    single = std::copysign(std::numeric_limits<float>::max(), static_cast<float>(value));
  }
  const uint32_t bits = std::bit_cast<uint32_t>(single);
  const uint32_t sign = bits >> 31;
  const uint32_t exponent = (bits >> 23) & 0xFF;
  const uint32_t mantissa = bits & 0x7FFFFF;
  return {static_cast<uint8_t>(mantissa & 0xFF), static_cast<uint8_t>((mantissa >> 8) & 0xFF),
          static_cast<uint8_t>((sign << 7) | ((mantissa >> 16) & 0x7F)),
          static_cast<uint8_t>(exponent + raise)};
}

double DecodeDeviceFloat(const TFloatBytes& bytes) {
  const int exponent = bytes[3];
  const bool negative = (bytes[2] & 0x80) != 0;
  const uint32_t mantissa = (uint32_t(bytes[2] & 0x7F) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
  double magnitude;
  // Exponent byte 0 is read as subnormal: the mantissa times 2^-149, with no implicit leading bit.
  if (exponent == 0)
    magnitude = std::ldexp(double(mantissa), -126 - 23);
  else
    magnitude = std::ldexp(double(mantissa | 0x800000), exponent - 127 - 23);
  return negative ? -magnitude : magnitude;
}

double DecodeDeviceFloat24(const TFloatBytes& bytes) {
  return DecodeDeviceFloat({0, bytes[1], bytes[2], bytes[3]});
}

}  // namespace dedavi
