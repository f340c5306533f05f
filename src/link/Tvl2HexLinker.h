#pragma once
// What the output writers need from the linker: its symbol lookups, its message reporting and
// progress, and the project's output paths. The linker implements it; tests supply a table.

#include <cstdint>
#include <optional>
#include <string>

namespace dedavi {

// A program-memory constant as the writers see it.
struct TLinkedConstant {
  int64_t Value = 0;        // the link constant's value when the compiler chose one
  std::string AsmName;
  int32_t RomAddress = -1;  // -1 while not placed
};

class TTvl2HexLinker {
 public:
  virtual ~TTvl2HexLinker() = default;

  // RAM address of a name with an optional "+" decimal offset; -1 when unknown.
  virtual int32_t AddressOf(const std::string& operand) = 0;
  // Code address of a label or function; reports "<name>: label not found" itself and gives -1.
  virtual int32_t LabelAddress(const std::string& name) = 0;
  // A program-memory constant by C name, the given function's own ones first.
  virtual std::optional<TLinkedConstant> FindConstant(const std::string& name, const std::string& function) = 0;
  // Constants by assembly name (PIC18 "#" operands); nullopt when unknown.
  virtual std::optional<TLinkedConstant> FindConstantByAsmName(const std::string& asmName) = 0;
  // ROM address of a function; -1 when there is no such function or it is not placed.
  virtual int32_t FunctionRomAddress(const std::string& name) = 0;
  // Source file of a linked file index; empty when out of range.
  virtual std::string FileNameAt(int32_t index) = 0;

  // Both join the parts with one blank; only errors count.
  virtual void ReportError(int32_t number, int32_t line, const std::string& file, const std::string& part1,
                           const std::string& part2) = 0;
  virtual void ReportWarning(int32_t number, int32_t line, const std::string& file, const std::string& part1,
                             const std::string& part2) = 0;
  virtual int32_t ErrorCount() const = 0;

  // Reports progress; false when the user asked to stop.
  virtual bool Progress(const std::string& text, int64_t position, int64_t last) = 0;

  virtual std::string DbgPath() const = 0;
  virtual std::string HexPath() const = 0;
};

}  // namespace dedavi
