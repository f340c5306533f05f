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

// One I/O port: its pins as read, its direction register and, on a PIC18, its output latch.
struct TPortRegisters {
  char Letter = 'A';
  std::int32_t Port = kNoRegister;
  std::int32_t Tris = kNoRegister;
  std::int32_t Latch = kNoRegister;
};

// A capture/compare/PWM module, and the pin it drives or watches (port index, bit).
struct TCcpRegisters {
  int Number = 1;
  std::int32_t Control = kNoRegister;
  std::int32_t Low = kNoRegister;
  std::int32_t High = kNoRegister;
  int PinPort = -1;
  int PinBit = 0;
};

// The converter. ADCON2 present means the layout with the clock and acquisition time there and
// four channel bits; otherwise the clock select sits in ADCON0 (ADCS2 in ADCON1) with three.
struct TAdcRegisters {
  std::int32_t Control0 = kNoRegister;
  std::int32_t Control1 = kNoRegister;
  std::int32_t Control2 = kNoRegister;
  std::int32_t ResultHigh = kNoRegister;
  std::int32_t ResultLow = kNoRegister;
  int GoBit = 2;
  int ChannelShift = 3;
  bool Present() const { return Control0 != kNoRegister && Control1 != kNoRegister && ResultHigh != kNoRegister; }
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
  std::vector<TPortRegisters> Ports;  // A, B, ... as the device has them
  std::vector<TCcpRegisters> Ccps;
  TAdcRegisters Adc;
  TRegisterBit IntEdge;  // INTEDG / INTEDG0: set = INT on the rising edge
  // PIC16: the configuration word holding the watchdog enable, and the bits that turn it off
  // when clear; kNoRegister when the definition names neither.
  std::int32_t WatchdogConfigWord = kNoRegister;
  std::uint32_t WatchdogConfigBits = 0;

  int PortIndex(char letter) const {
    for (std::size_t i = 0; i < Ports.size(); ++i)
      if (Ports[i].Letter == letter) return static_cast<int>(i);
    return -1;
  }

  const TInterruptSource* Source(const std::string& name) const {
    for (const TInterruptSource& s : Interrupts)
      if (s.Name == name) return &s;
    return nullptr;
  }
};

TChipVariant ChipVariantOf(const TDeviceRegisterFile& device, bool pic18);

}  // namespace dedavi
