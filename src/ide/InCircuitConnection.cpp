/*
 * The constructor builds the port, transport and link for one session, and the destructor tears
 * them down in reverse order; MakeDebugger then makes a debugger over the link, using the device's
 * memory map. When the emulated unit cannot be made, the constructor stops early and leaves every
 * member but Problem_ empty, which Ready reports.
 */
#include "ide/InCircuitConnection.h"

#include <QApplication>
#include <QElapsedTimer>

#include "icd/EmulatedIcdProbe.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdDebuggerFactory.h"
#include "icd/LibUsbPort.h"
#include "icd/TForm_ICD18F.h"
#include "icd/UsbTransport.h"
#include "link/McuInfo.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"

namespace dedavi::ide {

InCircuitConnection::InCircuitConnection(TIcdProbe probe, TDeviceDatabase& database, const std::string& hexFile,
                                         const std::string& deviceName) {
  if (probe == TIcdProbe::Emulated) {
    std::unique_ptr<TEmulatedIcdProbe> unit = MakeEmulatedIcdProbe(hexFile, deviceName, Problem_);
    if (!unit) return;
    // Emulated_ points into the object that Port owns and stays valid as long as Port lives.
    Emulated_ = unit.get();
    Port = std::move(unit);
  } else {
    Port = std::make_unique<TLibUsbPort>();
  }
  TIcdHost host;
  host.NowMs = [] {
    // The clock is static, so every connection shares one time base, started at the first call.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
  };
  // The link's waits keep the window answering and the emulated chip running.
  host.ProcessEvents = [this](int maxWaitMs) {
    // The emulated port is polled without waiting; the USB port may wait up to maxWaitMs. Qt then
    // gets at least 1 ms for its own events.
    if (Port) Port->ProcessEvents(Emulated_ ? 0 : maxWaitMs);
    QApplication::processEvents(QEventLoop::AllEvents, std::max(1, maxWaitMs));
  };
  Transport = std::make_unique<TUsbTransport>(*Port, host);
  Transport->Enumerate();
  // The first device found is chosen; when none is found, the link is built all the same.
  if (!Transport->Devices().empty()) Transport->SelectDevice(0);
  // Read here when start-up could not: the start then fails with the hardware message.
  if (database.LoadedFamilies() == 0) database.Load(IncludeTrailingSlash(ProgramFolder()) + "Defs");
  Link_ = std::make_unique<TForm_Dbg>(*Transport, database, MakeIcdFamilyDriver);
}

InCircuitConnection::~InCircuitConnection() {
  // The link's driver talks through the transport, which talks through the port.
  Link_.reset();
  Transport.reset();
  Port.reset();
}

std::unique_ptr<TAbstractDebuger> InCircuitConnection::MakeDebugger(const std::string& deviceName) {
  if (!Link_) return nullptr;
  // Each call replaces the memory map made by the previous one.
  Mcu = std::make_unique<TMcuInfo>();
  Mcu->LoadFromFile(IncludeTrailingSlash(ProgramFolder()) + "Defs/" + deviceName + ".tlk");
  return MakeIcdDebugger(deviceName, *Link_, Mcu.get());
}

TAdvancedBreakpoints18F* InCircuitConnection::AdvancedRecord() {
  // Null when there is no link or when its driver is not the PIC18F one.
  auto* driver = Link_ ? dynamic_cast<TForm_ICD18F*>(Link_->Driver()) : nullptr;
  return driver ? &driver->Advanced : nullptr;
}

void InCircuitConnection::ProcessEvents() {
  if (Emulated_) Emulated_->ProcessEvents(0);
}

bool InCircuitConnection::Stop() {
  // With no link, or a link that is not active, there is nothing to stop, and this counts as
  // stopped.
  if (!Link_ || !Link_->Active()) return true;
  Link_->RequestStop();
  return Link_->WaitForStop();
}

}  // namespace dedavi::ide
