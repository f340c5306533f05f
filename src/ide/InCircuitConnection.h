#pragma once
// The chain from the window to the chip for one in-circuit session: the port (the hardware on
// USB, or the emulated unit running the HEX file), the transport, the link and the debugger
// made over them. A new start makes a new chain.

#include <memory>
#include <string>

#include "ide/InCircuitStart.h"

namespace dedavi {
class TAbstractDebuger;
class TAdvancedBreakpoints18F;
class TDeviceDatabase;
class TEmulatedIcdProbe;
class TForm_Dbg;
class TMcuInfo;
class TUsbPort;
class TUsbTransport;
}  // namespace dedavi

namespace dedavi::ide {

class InCircuitConnection {
 public:
  // The emulated unit needs the program it runs: `hexFile` on a `deviceName` chip. Check Ready().
  InCircuitConnection(TIcdProbe probe, TDeviceDatabase& database, const std::string& hexFile,
                      const std::string& deviceName);
  ~InCircuitConnection();

  // False when the emulated unit could not load the program (Problem() says why).
  bool Ready() const { return Link_ != nullptr; }
  const std::string& Problem() const { return Problem_; }

  // The device's memory map comes from Defs beside the program, as for the simulator.
  std::unique_ptr<TAbstractDebuger> MakeDebugger(const std::string& deviceName);
  TForm_Dbg& Link() { return *Link_; }
  TEmulatedIcdProbe* Emulated() const { return Emulated_; }
  // The PIC18F driver's advanced breakpoints, once the start has selected such a device.
  TAdvancedBreakpoints18F* AdvancedRecord();
  // Lets a running emulated chip go on; the window calls it from a short timer.
  void ProcessEvents();
  // Asks the chip to leave debug mode and waits for the link's report.
  bool Stop();

 private:
  std::unique_ptr<TUsbPort> Port;
  TEmulatedIcdProbe* Emulated_ = nullptr;
  std::unique_ptr<TUsbTransport> Transport;
  std::unique_ptr<TForm_Dbg> Link_;
  std::string Problem_;
  std::unique_ptr<TMcuInfo> Mcu;
};

}  // namespace dedavi::ide
