/*
 * Helpers over the breakpoint list: copying a view's rows, turning a listing line into a negated
 * address, finding the row of an editor line, and toggling it. Toggle builds on FindBreakpointRow,
 * so toggling the same file and line again deletes the row the first toggle added.
 */
#include "debug/Breakpoints.h"

#include "project/IniFile.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi {

std::vector<TBreakpointRow> BreakpointRowsOf(const IBreakpointView* view) {
  std::vector<TBreakpointRow> rows;
  if (!view) return rows;
  const int n = view->RowCount();
  rows.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rows.push_back(view->Row(i));
  return rows;
}

// Example: "$1A\tMOVLW" gives the field "0x1A", address 26 and result -26. A negative address or
// one above 0x7FFFFFFF yields nothing, so the negation cannot overflow.
std::optional<int> ListingBreakpointData(const std::string& listingLine) {
  std::string field = Trim(listingLine.substr(0, listingLine.find('\t')));
  if (!field.empty() && field[0] == '$') field = "0x" + field.substr(1);
  int64_t address = 0;
  if (field.empty() || !ParseInteger(field, address) || address < 0 || address > 0x7FFFFFFF) return std::nullopt;
  return -static_cast<int>(address);
}

int FindBreakpointRow(const IBreakpointView& view, const std::string& fileName, int editorLine) {
  const std::string line = std::to_string(editorLine);
  for (int i = 0, n = view.RowCount(); i < n; ++i) {
    const TBreakpointRow row = view.Row(i);
    if (SameText(row.Caption, fileName) && SameText(row.Line, line)) return i;
  }
  return -1;
}

bool TBreakpointToggle::Toggle(const std::string& fileName, int editorLine, int data, int editorBreakpointCount) {
  const int existing = FindBreakpointRow(View, fileName, editorLine);
  if (existing >= 0) {
    View.DeleteRow(existing);
    return false;
  }
  // The count is of breakpoints already in the editor, so with 16 set the add is refused; a
  // removal above never reaches this check.
  if (InCircuit && editorBreakpointCount > 15) {
    Prompt.ShowMessage(TPromptIcon::Warning, kTooManyIcdBreakpoints);
    return false;
  }
  View.AddRow({fileName, std::to_string(editorLine), data});
  return true;
}

}  // namespace dedavi
