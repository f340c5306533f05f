#pragma once
// The build's message list: one row per message record, four text columns and a colour chosen
// by the record's kind. The rows own their records. Windows draw it; the command line prints it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/ErrorStructure.h"
#include "project/ProjectInfo.h"

namespace dedavi {

// Colours as data, so every front end draws a kind the same way.
enum class TMessageColour { Red, Navy, Purple, Green, Blue, WindowText };
TMessageColour MessageColour(uint8_t kind);
// 0xRRGGBB of a colour; WindowText has none of its own and gives -1.
int32_t MessageColourRgb(TMessageColour colour);
// "error", "warning", "hint", "success", "info": the kind as a word for text output.
std::string MessageKindName(uint8_t kind);

class TMessageRow {
 public:
  explicit TMessageRow(std::unique_ptr<TErrorStructure> record);

  const TErrorStructure& Record() const { return *Rec; }
  std::string LineColumn;   // "Line/Column": Line + ":0", or "0:0" when there is no line
  std::string Number;       // "Message No."
  std::string Text;         // "Message Text", tabs shown as four blanks
  std::string Unit;         // "Unit"
  TMessageColour Colour() const { return MessageColour(Rec->Kind); }

 private:
  std::unique_ptr<TErrorStructure> Rec;
};

// Where a double-clicked row leads: the located unit and the line to show (0: none).
struct TMessageTarget {
  std::string Path;
  int32_t Line = 0;
};

class TMessageList {
 public:
  static constexpr const char* kColumnTitles[4] = {"Line/Column", "Message No.", "Message Text", "Unit"};

  void Add(std::unique_ptr<TErrorStructure> record);
  void Clear();  // last row first
  size_t Count() const { return Rows.size(); }
  const TMessageRow& Row(size_t index) const { return *Rows.at(index); }
  size_t ErrorCount() const;

  // A row's unit found on the project's search path; empty Path when the row names no unit or
  // the file is not there. A row with a line gets its first column rewritten to Line + ":0".
  TMessageTarget Activate(size_t index, const TProjectInfo& project);

  // Called after each Add with the new row's index (a window scrolls it into view and repaints).
  std::function<void(size_t)> OnAdded;
  // Called after Clear.
  std::function<void()> OnCleared;

 private:
  std::vector<std::unique_ptr<TMessageRow>> Rows;
};

}  // namespace dedavi
