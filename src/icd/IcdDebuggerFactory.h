#pragma once
// The in-circuit debugger for a device: the PIC18 one when the name contains "P18", the PIC16
// one otherwise, attached to the link. The IDE's start command and "dedavic sim --icd-emulated"
// both make theirs here.

#include <memory>
#include <string>

#include "debug/AbstractDebugger.h"
#include "icd/Form_Dbg.h"

namespace dedavi {

class TMcuInfo;

std::unique_ptr<TAbstractDebuger> MakeIcdDebugger(const std::string& deviceName, TForm_Dbg& link,
                                                  const TMcuInfo* mcuInfo = nullptr);

// The family drivers the link uses with real or emulated hardware: PIC16F, PIC18F, PIC18FJ.
std::unique_ptr<TIcdFamilyDriver> MakeIcdFamilyDriver(int family, TIcdTransport& transport,
                                                      const TIcdLinkTables& tables, TIcdDriverHost host);

// The project's device name ("P18F452") as the device database knows it ("PIC18F452").
std::string IcdDeviceTitle(const std::string& deviceName);

}  // namespace dedavi
