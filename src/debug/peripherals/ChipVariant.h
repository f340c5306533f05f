#pragma once
// What a chip has of the simulated peripherals, as data: for each, the registers it sits at and
// the bits that control it, and every interrupt source with its flag, enable and priority bit.
// Filled from the device definition's names, so a device gets what its registers show.

#include <cstdint>
#include <string>
#include <vector>

namespace dedavi {

class TDeviceRegisterFile;

inline constexpr std::int32_t kNoRegister = -1;

struct TRegisterBit {
  std::int32_t Register = kNoRegister;
  int Bit = 0;
  bool Present() const { return Register != kNoRegister; }
};

// A timer: its counter (High absent for 8-bit counters), its control register and, for the
// period timer, its period register.
struct TTimerRegisters {
  std::int32_t Low = kNoRegister;
  std::int32_t High = kNoRegister;
  std::int32_t Control = kNoRegister;
  std::int32_t Period = kNoRegister;
  bool Present() const { return Low != kNoRegister && Control != kNoRegister; }
};

// The USART's registers; absent ones are kNoRegister.
struct TUsartRegisters {
  std::int32_t Txsta = kNoRegister, Rcsta = kNoRegister, Txreg = kNoRegister, Rcreg = kNoRegister;
  std::int32_t Spbrg = kNoRegister, Spbrgh = kNoRegister, Baudcon = kNoRegister;
  bool Present() const { return Txsta != kNoRegister && Txreg != kNoRegister && Spbrg != kNoRegister; }
};

struct TInterruptSource {
  std::string Name;  // "timer0"
  TRegisterBit Flag;
  TRegisterBit Enable;
  TRegisterBit Priority;  // PIC18 with priorities: set = high
  bool Peripheral = false;  // gated by PEIE (GIEL)
};

struct TChipVariant {
  bool Pic18 = false;
  std::int32_t Intcon = kNoRegister;
  TRegisterBit GlobalEnable;      // GIE / GIEH
  TRegisterBit PeripheralEnable;  // PEIE / GIEL
  TRegisterBit PriorityEnable;    // IPEN, PIC18 only
  TTimerRegisters Timer0, Timer1, Timer2;
  TUsartRegisters Usart;
  std::vector<TInterruptSource> Interrupts;

  const TInterruptSource* Source(const std::string& name) const {
    for (const TInterruptSource& s : Interrupts)
      if (s.Name == name) return &s;
    return nullptr;
  }
};

TChipVariant ChipVariantOf(const TDeviceRegisterFile& device, bool pic18);

}  // namespace dedavi
