#pragma once
// One source file in an editor: the syntax-highlighting component wrapped once so every page
// behaves the same. Keeps the file's name, reads and writes Windows-1252 with the file's own line
// breaks, comments and uncomments, and draws the debugger's marks in the gutter.

#include <Qsci/qsciscintilla.h>

#include <QDateTime>
#include <QSet>
#include <QString>

#include "ide/CommentCommands.h"

class QsciLexerCPP;

namespace dedavi::ide {
class ColorScheme;
}

namespace dedavi::ide {

class CodeEditor : public QsciScintilla {
  Q_OBJECT

 public:
  // Gutter pictures and line colours (the debugger's marks).
  enum Marker : int {
    mkCodeDot = 0,
    mkExecutionArrow = 1,
    mkBreakpoint = 3,
    mkInvalidBreakpoint = 4,
    mkExecutionLine = 5,
    mkBreakpointLine = 6,
    mkInvalidBreakpointLine = 7,
    mkHighlightedLine = 8,
  };

  explicit CodeEditor(QWidget* parent = nullptr);

  // False when the file cannot be read; the page then keeps what it held.
  bool Load(const QString& path);
  // False when the file cannot be written; names and the modified flag stay as they were.
  bool Save(const QString& path);
  bool Save() { return Save(FilePath); }

  // Loads the file again, keeping the caret line; false when it cannot be read.
  bool Reload();
  // The file on disk is not the one last loaded or saved here.
  bool ChangedOnDisk() const;
  // Takes the file's present state as the one loaded (the user chose to keep the page).
  void AcceptDiskState();

  const QString& FileName() const { return FilePath; }
  QString BareName() const;

  TCommentStyle CommentStyle = csSingleLine;
  void Comment();
  void Uncomment();

  // Lines are 1-based; -1 clears.
  void SetExecutionLine(int line);
  int ExecutionLine() const { return ExecLine; }
  void SetHighlightedLine(int line);
  // The debugger's tables: lines that carry code and lines with a breakpoint.
  void SetCodeLines(const QSet<int>& lines);
  void SetBreakpointLines(const QSet<int>& lines);
  // Moves the caret to a line and shows it in the middle of the view.
  void GoToLine(int line);

  void SetHighlightActiveLine(bool on);
  // The preferences' two delimiter switches: brackets, and begin/end words.
  void SetPairHighlighting(bool brackets, bool beginEnd);
  // Marks both words of the begin/end pair under the caret.
  static constexpr int kWordPairIndicator = 8;
  void ApplyScheme(const ColorScheme& scheme);
  // The window's commands own these keys: the component's own bindings of them are dropped, as
  // it would otherwise take them first.
  void ReleaseKeys(const QList<QKeySequence>& keys);

 signals:
  void gutterClicked(int line);
  void modifiedChanged(bool modified);

 private:
  void RedrawMarks();
  void RedrawLine(int line);
  QPixmap MarkerPicture(Marker kind) const;
  void UpdateWordPair();

  QsciLexerCPP* Lexer = nullptr;
  QString FilePath;
  QString LineBreak = QStringLiteral("\n");
  QDateTime DiskTime;
  qint64 DiskSize = -1;
  int ExecLine = -1;
  int Highlighted = -1;
  bool HighlightWordPairs = true;
  QSet<int> CodeLines;
  QSet<int> Breakpoints;
};

}  // namespace dedavi::ide
