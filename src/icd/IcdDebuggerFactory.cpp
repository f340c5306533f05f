/*
 * Chooses the debugger class and the family driver for a device, and turns a project device name
 * into the database's form. The debugger is chosen by whether the name contains "P18". Drivers
 * exist only for families PIC16F, PIC18F and PIC18FJ.
 */
#include "icd/IcdDebuggerFactory.h"

#include "icd/Pic16ICDDebugger.h"
#include "icd/Pic18ICDDebugger.h"
#include "icd/TForm_ICD16F.h"
#include "icd/TForm_ICD18F.h"
#include "icd/TForm_ICD18FJ.h"

namespace dedavi {

std::unique_ptr<TAbstractDebuger> MakeIcdDebugger(const std::string& deviceName, TForm_Dbg& link,
                                                  const TMcuInfo* mcuInfo) {
  std::unique_ptr<TAbstractDebuger> d;
  // "P18F452" makes the PIC18 debugger. "P16F877", or any name without "P18", makes the PIC16 one.
  if (deviceName.find("P18") != std::string::npos) d = std::make_unique<TPic18ICDDebugger>(link, mcuInfo);
  else d = std::make_unique<TPic16ICDDebugger>(link, mcuInfo);
  d->DeviceTitle = IcdDeviceTitle(deviceName);
  return d;
}

std::unique_ptr<TIcdFamilyDriver> MakeIcdFamilyDriver(int family, TIcdTransport& transport,
                                                      const TIcdLinkTables& tables, TIcdDriverHost host) {
  switch (family) {
    case kIcdFamilyPic16F: return std::make_unique<TForm_ICD16F>(transport, tables, std::move(host));
    case kIcdFamilyPic18F: return std::make_unique<TForm_ICD18F>(transport, tables, std::move(host));
    case kIcdFamilyPic18FJ: return std::make_unique<TForm_ICD18FJ>(transport, tables, std::move(host));
    // Any other family gives null, and SelectDevice then returns false.
    default: return nullptr;
  }
}

std::string IcdDeviceTitle(const std::string& deviceName) {
  const size_t p = deviceName.find('P');
  if (p == std::string::npos) return deviceName;
  // Only the first 'P' is replaced: "P18F452" becomes "PIC18F452". A name without 'P' is returned
  // unchanged.
  return deviceName.substr(0, p) + "PIC" + deviceName.substr(p + 1);
}

}  // namespace dedavi
