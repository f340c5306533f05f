#pragma once
// The device's 32-bit float format: IEEE single precision with the exponent moved to the top
// byte, so the code generators can test sign and exponent with byte instructions.
//   byte 3: exponent   byte 2: sign (bit 7) and top 7 mantissa bits   bytes 1, 0: mantissa
// Values are held least significant byte first.

#include <array>
#include <cstdint>

namespace dedavi {

using TFloatBytes = std::array<uint8_t, 4>;

// Rounds to single precision and rearranges. Magnitudes beyond the single-precision range
// (and tiny ones) are halved first and the exponent byte raised by one, as the run-time does;
// magnitudes beyond even that (above about 6.8e38) are stored as the largest one.
TFloatBytes EncodeDeviceFloat(double value);

// The reverse. Computed in double so the raised exponents of the extremes read back too.
double DecodeDeviceFloat(const TFloatBytes& bytes);

// The 24-bit variant (type code 6) keeps bytes 1 to 3; byte 0 is taken as zero.
double DecodeDeviceFloat24(const TFloatBytes& bytes);

}  // namespace dedavi
