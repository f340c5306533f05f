/*
 * Builds the message list's display rows from message records and maps a record's kind to a
 * colour, an RGB value and a word. Each TMessageRow owns its record and fills its four text
 * columns once, in its constructor. TMessageList keeps the rows in the order they were added and
 * reports each new row's index through OnAdded. Activate finds a row's unit through the project's
 * Locate and returns the path and line to open.
 */
#include "project/MessageList.h"

#include "project/Paths.h"

namespace dedavi {
namespace {
std::string LineColumnText(int32_t line) { return line > 0 ? std::to_string(line) + ":0" : "0:0"; }

// Each tab becomes exactly four blanks whatever its column, so "a\tb" becomes "a    b".
std::string TabsAsBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out += "    ";
    else
      out += c;
  }
  return out;
}
}  // namespace

TMessageColour MessageColour(uint8_t kind) {
  switch (kind) {
    case mkError: return TMessageColour::Red;
    case mkWarning: return TMessageColour::Navy;
    case mkHint:
    case mkHintAlt: return TMessageColour::Purple;
    case mkSuccess: return TMessageColour::Green;
    case mkInfo: return TMessageColour::Blue;
    // Any kind not listed above, including unknown values, is drawn in the window's text colour.
    default: return TMessageColour::WindowText;
  }
}

int32_t MessageColourRgb(TMessageColour colour) {
  switch (colour) {
    case TMessageColour::Red: return 0xFF0000;
    case TMessageColour::Navy: return 0x000080;
    case TMessageColour::Purple: return 0x800080;
    case TMessageColour::Green: return 0x008000;
    case TMessageColour::Blue: return 0x0000FF;
    case TMessageColour::WindowText: return -1;
  }
  // Reached only by a colour value outside the listed enumerators.
  return -1;
}

std::string MessageKindName(uint8_t kind) {
  switch (kind) {
    case mkError: return "error";
    case mkWarning: return "warning";
    case mkHint:
    case mkHintAlt: return "hint";
    case mkSuccess: return "success";
    case mkInfo: return "info";
    default: return "message";
  }
}

// Rec is set in the initializer list so that the body can read it, which makes a non-null record a
// precondition; Add drops null records before they get here.
TMessageRow::TMessageRow(std::unique_ptr<TErrorStructure> record) : Rec(std::move(record)) {
  LineColumn = LineColumnText(Rec->Line);
  Number = std::to_string(Rec->Number);
  Text = TabsAsBlanks(Rec->Text);
  Unit = Rec->Unit;
}

void TMessageList::Add(std::unique_ptr<TErrorStructure> record) {
  // A null record adds no row and does not call OnAdded.
  if (!record) return;
  Rows.push_back(std::make_unique<TMessageRow>(std::move(record)));
  // The index is taken after the push, so the first row added reports 0.
  if (OnAdded) OnAdded(Rows.size() - 1);
}

void TMessageList::Clear() {
  while (!Rows.empty()) Rows.pop_back();
  if (OnCleared) OnCleared();
}

size_t TMessageList::ErrorCount() const {
  size_t n = 0;
  // The comparison adds 1 or 0, so only records of kind mkError count, not warnings.
  for (const auto& row : Rows) n += row->Record().Kind == mkError;
  return n;
}

TMessageTarget TMessageList::Activate(size_t index, const TProjectInfo& project) {
  TMessageTarget target;
  // An index out of range gives the same empty target as a row that cannot be located.
  if (index >= Rows.size()) return target;
  TMessageRow& row = *Rows[index];
  const TErrorStructure& rec = row.Record();
  if (rec.Unit.empty()) return target;
  target.Path = project.Locate(rec.Unit);
  if (target.Path.empty()) return target;
  // Only a line of exactly 0 leaves Line at 0 and the column text unchanged; negative lines are
  // passed on.
  if (rec.Line != 0) {
    row.LineColumn = std::to_string(rec.Line) + ":0";
    target.Line = rec.Line;
  }
  return target;
}

}  // namespace dedavi
