#pragma once
// The unit's instruction list. The front end appends through the creation operations below, in
// program order, one routine after another; the optimizer rewrites the list in place and a code
// generator walks it once. The list owns its records; records only point at their operands.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/MIRInstruction.h"
#include "compiler/MIROptimizerBase.h"

namespace dedavi {

class TProjectInfo;

// Asked for the current file name and line whenever an instruction is made.
using TSourcePositionCallback = std::function<void(std::string& fileName, int32_t& line)>;

class TMIRmachine {
 public:
  // The list owns `optimizer`; without one it gets the base that only finds routines and blocks
  // (the toolchain hands in the rewriting optimizer).
  explicit TMIRmachine(std::unique_ptr<TMIROptimizerBase> optimizer = nullptr);
  virtual ~TMIRmachine();
  TMIRmachine(const TMIRmachine&) = delete;
  TMIRmachine& operator=(const TMIRmachine&) = delete;

  std::unique_ptr<TMIROptimizerBase> Optimizer;
  const TProjectInfo* Project = nullptr;  // only the listing reads it, to find source files
  std::vector<std::string> SourceFiles;   // names in first-use order; FileIndex indexes it
  std::vector<std::string> ListingLines;  // collected by ListRoutine, written by SaveListing
  TSourcePositionCallback OnSourcePosition;
  uint8_t FamilyByte = 3;                 // read only by MemoryClassWidth
  bool IsPic16 = true;

  // IsPic16 follows the device: every name not beginning with "P18" is a PIC16.
  void SetDeviceName(const std::string& deviceName);

  // --- the list itself
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TinstMIR* operator[](int32_t index) const { return Items[static_cast<size_t>(index)].get(); }
  TinstMIR* Last() const { return Items.empty() ? nullptr : Items.back().get(); }
  int32_t IndexOf(const TinstMIR* ins) const;
  TinstMIR* Append(std::unique_ptr<TinstMIR> ins);
  TinstMIR* Insert(int32_t index, std::unique_ptr<TinstMIR> ins);
  void Delete(int32_t index);
  // Takes a record out of the list without freeing it.
  std::unique_ptr<TinstMIR> Extract(int32_t index);
  // For a new unit: empties SourceFiles, the optimizer's routines and the list.
  virtual void Clear();

  // --- creation; each returns the appended record (the silent variant returns none)
  virtual TinstMIR* NewOp3(TIntermObj* dest, TIntermObj* src1, TIntermObj* src2);
  virtual TinstMIR* NewOp2(TIntermObj* dest, TIntermObj* src1);
  virtual TinstMIR* SetBit(TIntermObj* dest, TIntermObj* src);
  virtual TinstMIR* EndRoutine(TIntermObj* function);
  virtual TinstMIR* BeginRoutine(TIntermObj* function);
  virtual TinstMIR* Call(TIntermObj* dest, TIntermObj* function, const std::string& name);
  virtual TinstMIR* IfCompareGoto(TIntermObj* a, TIntermObj* b, const std::string& label, uint8_t op);
  virtual TinstMIR* Label(const std::string& name);
  virtual TinstMIR* Goto(const std::string& label);
  virtual TinstMIR* Return(TIntermObj* value);
  virtual TinstMIR* IfNotGoto(TIntermObj* cond, const std::string& label);
  virtual TinstMIR* IfGoto(TIntermObj* cond, const std::string& label);
  virtual TinstMIR* LogicalEnd();
  virtual TinstMIR* Asm(const std::string& text, int32_t flag);
  virtual TinstMIR* Assign(TIntermObj* dest, TIntermObj* src);
  virtual TinstMIR* Cast(TIntermObj* dest, TIntermObj* src);
  virtual TinstMIR* Check(TIntermObj* dest, TIntermObj* src);
  virtual TinstMIR* AddressOf(TIntermObj* dest, TIntermObj* src);
  virtual TinstMIR* BitNot(TIntermObj* dest, TIntermObj* src);
  virtual TinstMIR* LogicalNot(TIntermObj* dest, TIntermObj* src);
  virtual TinstMIR* Le(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Ge(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Ne(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Eq(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Lt(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Gt(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Sub(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Add(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Shl(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Shr(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Mod(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Div(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Mul(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* And(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Or(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  virtual TinstMIR* Xor(TIntermObj* dest, TIntermObj* a, TIntermObj* b);
  // `indirect` is the object that stands for *p; the record reads p (its Indirect) as Src1.
  virtual TinstMIR* Deref(TIntermObj* dest, TIntermObj* indirect);
  virtual TinstMIR* Read(TIntermObj* dest, TIntermObj* src);

  // --- listing and optimisation
  // Appends the readable listing of one routine to ListingLines.
  virtual void ListRoutine(const TOptimRoutine& routine);
  // Lists every routine the optimizer knows (before any optimisation: the routines of the list as
  // it stands), writes ListingLines to `path` and clears them. False when the file cannot be
  // written.
  virtual bool SaveListing(const std::string& path);
  virtual int32_t MemoryClassWidth(uint8_t b);
  // Copies IsPic16 into the optimizer and runs it over the whole list.
  virtual void Optimize();

 private:
  // A record with the initial values and the current source position, not yet appended.
  std::unique_ptr<TinstMIR> MakeRecord();
  TinstMIR* Make(uint8_t kind, TIntermObj* dest, TIntermObj* src1, uint8_t op = moNone);

  std::vector<std::unique_ptr<TinstMIR>> Items;
};

// The list of code insight: parses without producing instructions. It keeps one blank record, so
// the front end's steps that set the type class of the last instruction always find one.
class TMIRmachineNoEmit : public TMIRmachine {
 public:
  TMIRmachineNoEmit();
  void Clear() override;

  TinstMIR* SetBit(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* EndRoutine(TIntermObj*) override { return nullptr; }
  TinstMIR* BeginRoutine(TIntermObj*) override { return nullptr; }
  TinstMIR* Call(TIntermObj*, TIntermObj*, const std::string&) override { return nullptr; }
  TinstMIR* IfCompareGoto(TIntermObj*, TIntermObj*, const std::string&, uint8_t) override { return nullptr; }
  TinstMIR* Label(const std::string&) override { return nullptr; }
  TinstMIR* Goto(const std::string&) override { return nullptr; }
  TinstMIR* Return(TIntermObj*) override { return nullptr; }
  TinstMIR* IfNotGoto(TIntermObj*, const std::string&) override { return nullptr; }
  TinstMIR* IfGoto(TIntermObj*, const std::string&) override { return nullptr; }
  TinstMIR* LogicalEnd() override { return nullptr; }
  TinstMIR* Asm(const std::string&, int32_t) override { return nullptr; }
  TinstMIR* Assign(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Cast(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Check(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* AddressOf(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* BitNot(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* LogicalNot(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Le(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Ge(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Ne(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Eq(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Lt(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Gt(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Sub(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Add(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Shl(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Shr(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Mod(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Div(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Mul(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* And(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Or(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Xor(TIntermObj*, TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Deref(TIntermObj*, TIntermObj*) override { return nullptr; }
  TinstMIR* Read(TIntermObj*, TIntermObj*) override { return nullptr; }
  void ListRoutine(const TOptimRoutine&) override {}
  bool SaveListing(const std::string&) override { return true; }
  int32_t MemoryClassWidth(uint8_t) override { return 0; }
  void Optimize() override {}
};

}  // namespace dedavi
