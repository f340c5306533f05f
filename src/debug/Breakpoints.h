#pragma once
// The breakpoint list the debuggers read (the rows of the breakpoints window) and the toggle and
// clear commands that keep it and the editors' tables in step. The IDE's breakpoints window
// implements IBreakpointView; the command-line driver and the tests use TBreakpointList.

#include <optional>
#include <string>
#include <vector>

#include "debug/CodeRecord.h"

namespace dedavi {

class IUserPrompt;

// What a debugger needs of the breakpoints window: its rows, in order.
class IBreakpointView {
 public:
  virtual ~IBreakpointView() = default;
  virtual int RowCount() const = 0;
  virtual TBreakpointRow Row(int index) const = 0;
  virtual void AddRow(const TBreakpointRow& row) = 0;
  virtual void DeleteRow(int index) = 0;
};

// A breakpoint list that is only data.
class TBreakpointList : public IBreakpointView {
 public:
  int RowCount() const override { return static_cast<int>(Rows.size()); }
  TBreakpointRow Row(int index) const override { return Rows.at(static_cast<size_t>(index)); }
  void AddRow(const TBreakpointRow& row) override { Rows.push_back(row); }
  void DeleteRow(int index) override { Rows.erase(Rows.begin() + index); }

  std::vector<TBreakpointRow> Rows;
};

// The rows of a view, copied once per chunk of a run so that the per-instruction tests read a
// plain vector; a row toggled meanwhile takes effect at the next chunk.
std::vector<TBreakpointRow> BreakpointRowsOf(const IBreakpointView* view);

// The row data of a listing breakpoint: the caret line's text up to its first tab, trimmed, read
// as a number ("$" + hexadecimal as the listing writes it), negated. Nothing when the line
// carries no address.
std::optional<int> ListingBreakpointData(const std::string& listingLine);

// Index of the row for this file and editor line (both compared without case), or -1.
int FindBreakpointRow(const IBreakpointView& view, const std::string& fileName, int editorLine);

// The toggle command on one editor line. `data` is the source line, or the negated address of a
// listing line. An in-circuit debugger allows 16 breakpoints per editor: the 17th is refused with
// a warning. Returns true when a breakpoint was added, false when one was removed or refused.
struct TBreakpointToggle {
  IBreakpointView& View;
  IUserPrompt& Prompt;
  bool InCircuit = false;

  bool Toggle(const std::string& fileName, int editorLine, int data, int editorBreakpointCount);
};

inline constexpr const char* kTooManyIcdBreakpoints = "Maximum allowed breakponts count is 16 for ICD debug mode.";

}  // namespace dedavi
