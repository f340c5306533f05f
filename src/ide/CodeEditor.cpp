/*
 * A QScintilla editor for C sources stored as Windows-1252, with gutter markers and begin/end word
 * highlighting. Load and Save convert text through the Cp1252 codec, keep the file's dominant line
 * break and record its time and size so ChangedOnDisk can tell when the file changed elsewhere.
 * Code lines, breakpoint lines, the execution line and a highlighted line are kept as 1-based
 * numbers; RedrawLine turns them into Scintilla markers on 0-based lines, and RedrawMarks rebuilds
 * them all. Colours come from a ColorScheme, with missing entries taken from a default one.
 */
#include "ide/CodeEditor.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexercpp.h>

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

#include "ide/ColorScheme.h"
#include "ide/DelimiterMatcher.h"
#include "ide/TextCodec.h"
#include "project/Paths.h"

namespace dedavi::ide {
namespace {

// Margin 0 shows line numbers and margin 1 the marker pictures.
constexpr int kSymbolMargin = 1;
constexpr int kNumberMargin = 0;

QFont EditorFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  return font;
}

}  // namespace

CodeEditor::CodeEditor(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  Lexer = new QsciLexerCPP(this);
  QFont font = EditorFont();
  Lexer->setDefaultFont(font);
  Lexer->setFont(font);
  // Every lexer style from 0 to 127 gets the same font, so all text keeps a fixed width.
  for (int style = 0; style <= 127; ++style) Lexer->setFont(font, style);
  setLexer(Lexer);

  setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
  setMarginWidth(kNumberMargin, QStringLiteral("00000"));
  setMarginsFont(font);
  setMarginType(kSymbolMargin, QsciScintilla::SymbolMargin);
  setMarginWidth(kSymbolMargin, 18);
  setMarginSensitivity(kSymbolMargin, true);
  setMarginSensitivity(kNumberMargin, true);
  // The number margin shows no markers; the symbol margin shows only the four picture markers, one
  // mask bit per marker number, so the whole-line background markers appear in neither margin.
  setMarginMarkerMask(kNumberMargin, 0);
  setMarginMarkerMask(kSymbolMargin, (1 << mkCodeDot) | (1 << mkExecutionArrow) | (1 << mkBreakpoint) |
                                         (1 << mkInvalidBreakpoint));

  // Each picture marker gets its pixmap from MarkerPicture.
  for (Marker m : {mkCodeDot, mkExecutionArrow, mkBreakpoint, mkInvalidBreakpoint})
    markerDefine(MarkerPicture(m), m);
  // Background markers colour the whole line instead of drawing in a margin.
  auto background = [this](Marker m, QColor back, QColor fore) {
    markerDefine(QsciScintilla::Background, m);
    setMarkerBackgroundColor(back, m);
    setMarkerForegroundColor(fore, m);
  };
  // The text keeps its lexer colours over a background marker: a light blue keeps it readable.
  background(mkExecutionLine, QColor(0xA8, 0xCC, 0xFF), Qt::white);
  background(mkBreakpointLine, QColor(0xFF, 0x00, 0x00), Qt::white);
  background(mkInvalidBreakpointLine, QColor(0x80, 0x00, 0x00), Qt::white);
  background(mkHighlightedLine, QColor(0xFF, 0xFF, 0x00), QColor(0x00, 0x00, 0x80));

  setBraceMatching(QsciScintilla::SloppyBraceMatch);
  // The begin/end pair indicator is a box drawn under the text; alpha 255 makes its fill fully
  // opaque.
  indicatorDefine(QsciScintilla::StraightBoxIndicator, kWordPairIndicator);
  setIndicatorDrawUnder(true, kWordPairIndicator);
  SendScintilla(SCI_INDICSETALPHA, kWordPairIndicator, 255);
  setAutoIndent(true);
  setIndentationsUseTabs(false);
  setTabWidth(4);
  ApplyScheme(ColorScheme());
  SetHighlightActiveLine(true);
  setFolding(QsciScintilla::NoFoldStyle);
  setEdgeMode(QsciScintilla::EdgeNone);
  // The scroll width starts at 1 and grows with the widest line shown, so the horizontal scroll
  // bar only covers text that exists.
  SendScintilla(SCI_SETSCROLLWIDTH, 1);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);

  connect(this, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            // Scintilla's lines are 0-based; the signal carries the 1-based number the breakpoints
            // use.
            if (margin == kSymbolMargin || margin == kNumberMargin) emit gutterClicked(line + 1);
          });
  connect(this, &QsciScintilla::modificationChanged, this, &CodeEditor::modifiedChanged);
  // Sent once the view is up to date; scrolling alone leaves the pair as it was.
  connect(this, &QsciScintilla::SCN_UPDATEUI, this, [this](int updated) {
    if (updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION)) UpdateWordPair();
  });
}

void CodeEditor::SetHighlightActiveLine(bool on) { setCaretLineVisible(on); }

// Brackets use Scintilla's brace matching and begin/end words the indicator; the pair is redrawn
// at once so switching it off clears the current one.
void CodeEditor::SetPairHighlighting(bool brackets, bool beginEnd) {
  setBraceMatching(brackets ? QsciScintilla::SloppyBraceMatch : QsciScintilla::NoBraceMatch);
  HighlightWordPairs = beginEnd;
  UpdateWordPair();
}

void CodeEditor::UpdateWordPair() {
  // The indicator is cleared over the whole text first, so an old pair disappears even when
  // highlighting is off or no pair is found.
  const long size = SendScintilla(SCI_GETLENGTH);
  SendScintilla(SCI_SETINDICATORCURRENT, kWordPairIndicator);
  SendScintilla(SCI_INDICATORCLEARRANGE, 0, size);
  if (!HighlightWordPairs) return;
  // The character pointer gives the document's bytes without a copy; caret is a byte position in
  // the same text, and the returned ranges are used as byte positions.
  const auto* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
  const int caret = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
  auto pair = DelimiterMatcher::MatchWordAt(std::string_view(bytes, static_cast<size_t>(size)), caret);
  if (!pair) return;
  // Each range is filled by start and length, End - Start.
  for (const TTextRange& r : {pair->Open, pair->Close}) SendScintilla(SCI_INDICATORFILLRANGE, r.Start, r.End - r.Start);
}

void CodeEditor::ApplyScheme(const ColorScheme& scheme) {
  // Which of the lexer's styles each kind of text covers.
  static const std::pair<const char*, std::vector<int>> kStyles[] = {
      {"Default", {QsciLexerCPP::Default}},
      {"Comment", {QsciLexerCPP::Comment, QsciLexerCPP::CommentLine, QsciLexerCPP::CommentDoc,
                   QsciLexerCPP::CommentLineDoc, QsciLexerCPP::CommentDocKeyword, QsciLexerCPP::CommentDocKeywordError,
                   QsciLexerCPP::PreProcessorComment}},
      {"Keyword", {QsciLexerCPP::Keyword, QsciLexerCPP::KeywordSet2}},
      {"Number", {QsciLexerCPP::Number}},
      {"String", {QsciLexerCPP::DoubleQuotedString, QsciLexerCPP::UnclosedString, QsciLexerCPP::RawString,
                  QsciLexerCPP::VerbatimString}},
      {"Character", {QsciLexerCPP::SingleQuotedString}},
      {"Preprocessor", {QsciLexerCPP::PreProcessor}},
      {"Operator", {QsciLexerCPP::Operator}},
      {"Identifier", {QsciLexerCPP::Identifier, QsciLexerCPP::GlobalClass}},
  };
  // Entries missing from the scheme fall back to a default-built ColorScheme; the fallback is
  // dereferenced, so each name looked up must exist in the defaults.
  const ColorScheme defaults;
  auto get = [&](const char* name) -> const TSchemeAttribute& {
    const TSchemeAttribute* a = scheme.Find(QString::fromLatin1(name));
    return a ? *a : *defaults.Find(QString::fromLatin1(name));
  };
  const TSchemeAttribute& text = get("Default");
  QFont base = EditorFont();
  // The Default colours are set on the lexer as a whole, so styles not listed in kStyles also get
  // them.
  Lexer->setDefaultPaper(text.Background);
  Lexer->setDefaultColor(text.Foreground);
  Lexer->setPaper(text.Background);
  Lexer->setColor(text.Foreground);
  Lexer->setFont(base);
  for (const auto& [name, styles] : kStyles) {
    const TSchemeAttribute& a = get(name);
    // Each kind starts from the base font and adds its own bold, italic, underline and strike-out.
    QFont font = base;
    font.setBold(a.Bold);
    font.setItalic(a.Italic);
    font.setUnderline(a.Underline);
    font.setStrikeOut(a.StrikeOut);
    for (int style : styles) {
      Lexer->setColor(a.Foreground, style);
      Lexer->setPaper(a.Background, style);
      Lexer->setFont(font, style);
    }
  }
  // The editor's own paper, text and caret colours follow Default too.
  setPaper(text.Background);
  setColor(text.Foreground);
  setCaretForegroundColor(text.Foreground);
  setCaretLineBackgroundColor(get("Caret Line").Background);
  setSelectionBackgroundColor(get("Selection").Background);
  setSelectionForegroundColor(get("Selection").Foreground);
  setMarginsForegroundColor(get("Gutter").Foreground);
  setMarginsBackgroundColor(get("Gutter").Background);
  setMatchedBraceBackgroundColor(get("Matched Brace").Background);
  setMatchedBraceForegroundColor(get("Matched Brace").Foreground);
  // The begin/end indicator takes the Matched Brace background, so both kinds of pair look alike.
  setIndicatorForegroundColor(get("Matched Brace").Background, kWordPairIndicator);
}

// Removes the given shortcuts from Scintilla's built-in commands, so other handlers can receive
// those keys; a command loses its main key, its alternate key, or both, whichever match.
void CodeEditor::ReleaseKeys(const QList<QKeySequence>& keys) {
  for (const QKeySequence& key : keys) {
    if (key.isEmpty()) continue;
    // Only the first chord of each sequence is compared.
    int combined = key[0].toCombined();
    for (QsciCommand* command : standardCommands()->commands()) {
      if (command->key() == combined) command->setKey(0);
      if (command->alternateKey() == combined) command->setAlternateKey(0);
    }
  }
}

QString CodeEditor::BareName() const { return QFileInfo(FilePath).fileName(); }

bool CodeEditor::Load(const QString& path) {
  std::string bytes;
  // Fails without changing the editor when the path is not a regular file or cannot be read.
  if (!QFileInfo(path).isFile() || !ReadFileText(path.toStdString(), bytes)) return false;
  QString text = DecodeCp1252(bytes);
  // The file's most common break decides the mode: \r\n gives Windows, anything else Unix, so
  // lines typed later use the file's break.
  LineBreak = DominantLineBreak(text);
  setEolMode(LineBreak == QStringLiteral("\r\n") ? QsciScintilla::EolWindows : QsciScintilla::EolUnix);
  // Keep the breaks exactly as they are: no conversion on load or on save.
  setEolVisibility(false);
  setText(text);
  // Stored as an absolute path, whatever form was passed.
  FilePath = QFileInfo(path).absoluteFilePath();
  // The loaded text counts as unmodified, and its time and size on disk become the baseline for
  // ChangedOnDisk.
  setModified(false);
  AcceptDiskState();
  RedrawMarks();
  return true;
}

bool CodeEditor::Reload() {
  int line = 0;
  int index = 0;
  getCursorPosition(&line, &index);
  int first = firstVisibleLine();
  if (!Load(FilePath)) return false;
  setFirstVisibleLine(first);
  setCursorPosition(std::min(line, std::max(0, lines() - 1)), 0);
  return true;
}

bool CodeEditor::ChangedOnDisk() const {
  QFileInfo info(FilePath);
  // No file name, or a file that is gone, never counts as changed.
  if (FilePath.isEmpty() || !info.exists()) return false;
  // A different modification time or a different size counts as changed.
  return info.lastModified() != DiskTime || info.size() != DiskSize;
}

void CodeEditor::AcceptDiskState() {
  QFileInfo info(FilePath);
  DiskTime = info.lastModified();
  // -1 marks a file that did not exist, so a file created later differs in size.
  DiskSize = info.exists() ? info.size() : -1;
}

bool CodeEditor::Save(const QString& path) {
  if (path.isEmpty()) return false;
  // On a failed write FilePath and the modified flag stay as they were.
  if (!WriteFileText(path.toStdString(), EncodeCp1252(text()))) return false;
  // Saving under a new name switches the editor to that file.
  FilePath = QFileInfo(path).absoluteFilePath();
  setModified(false);
  AcceptDiskState();
  return true;
}

void CodeEditor::Comment() {
  if (!hasSelectedText()) {
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    QString current = text(line);
    QString body = current;
    QString breakText;
    // Trailing \r and \n are cut off first so only the line's text is replaced and its break
    // stays.
    while (!body.isEmpty() && (body.endsWith(u'\n') || body.endsWith(u'\r'))) {
      breakText.prepend(body.back());
      body.chop(1);
    }
    setSelection(line, 0, line, static_cast<int>(body.size()));
    replaceSelectedText(CommentLine(body));
    // The caret ends two columns right of where it was: column 5 becomes 7.
    setCursorPosition(line, index + 2);
  } else {
    // A selection is commented as a block in the editor's CommentStyle.
    replaceSelectedText(CommentSelection(selectedText(), CommentStyle));
  }
  setModified(true);
}

void CodeEditor::Uncomment() {
  if (!hasSelectedText()) {
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    QString body = text(line);
    while (!body.isEmpty() && (body.endsWith(u'\n') || body.endsWith(u'\r'))) body.chop(1);
    std::optional<QString> plain = UncommentLine(body);
    // A line that UncommentLine rejects is left alone, with the caret where it was.
    if (!plain) return;
    setSelection(line, 0, line, static_cast<int>(body.size()));
    replaceSelectedText(*plain);
    setCursorPosition(line, 0);
    return;
  }
  std::optional<QString> plain = UncommentSelection(selectedText(), CommentStyle);
  // A selection that UncommentSelection rejects stays unchanged.
  if (plain) replaceSelectedText(*plain);
}

void CodeEditor::SetExecutionLine(int line) {
  // Lines are 1-based; a number past the last line is ignored, and one below 1 clears the
  // execution line. Both old and new lines are redrawn so the arrow moves.
  if (line > lines()) return;
  int old = ExecLine;
  ExecLine = line < 1 ? -1 : line;
  RedrawLine(old);
  RedrawLine(ExecLine);
  if (ExecLine < 1) return;
  int first = firstVisibleLine() + 1;
  int visible = SendScintilla(SCI_LINESONSCREEN);
  if (ExecLine < first) {
    setFirstVisibleLine(std::max(0, ExecLine - 1 - 5));
  } else if (ExecLine > first + visible - 3) {
    setFirstVisibleLine(std::max(0, ExecLine - 1 - 3));
  }
  setCursorPosition(ExecLine - 1, 0);
}

void CodeEditor::SetHighlightedLine(int line) {
  int old = Highlighted;
  // A number below 1 clears the highlight.
  Highlighted = line < 1 ? -1 : line;
  RedrawLine(old);
  RedrawLine(Highlighted);
}

void CodeEditor::SetCodeLines(const QSet<int>& lines) {
  CodeLines = lines;
  RedrawMarks();
}

void CodeEditor::SetBreakpointLines(const QSet<int>& lines) {
  Breakpoints = lines;
  RedrawMarks();
}

void CodeEditor::GoToLine(int line) {
  if (line < 1) return;
  // Lines past the end go to the last line, which is then centred by putting the top half a screen
  // above it.
  int target = std::min(line, lines()) - 1;
  setCursorPosition(target, 0);
  int visible = SendScintilla(SCI_LINESONSCREEN);
  setFirstVisibleLine(std::max(0, target - visible / 2));
  ensureLineVisible(target);
}

void CodeEditor::RedrawMarks() {
  // All markers are removed, then each line that may need one is redrawn: code lines, breakpoints,
  // the execution line and the highlighted line.
  markerDeleteAll();
  QSet<int> touched = CodeLines;
  touched.unite(Breakpoints);
  touched.insert(ExecLine);
  touched.insert(Highlighted);
  for (int line : touched) RedrawLine(line);
}

// The first rule that holds gives the picture; line colours follow the same order.
void CodeEditor::RedrawLine(int line) {
  // Out-of-range lines, including the -1 meaning no execution or highlighted line, do nothing.
  if (line < 1 || line > lines()) return;
  int l = line - 1;
  // Every marker on the line is cleared first, so redrawing a line twice never stacks markers.
  for (Marker m : {mkCodeDot, mkExecutionArrow, mkBreakpoint, mkInvalidBreakpoint, mkExecutionLine,
                   mkBreakpointLine, mkInvalidBreakpointLine, mkHighlightedLine})
    markerDelete(l, m);
  bool code = CodeLines.contains(line);
  bool breakpoint = Breakpoints.contains(line);
  if (line == ExecLine) {
    markerAdd(l, mkExecutionArrow);
    markerAdd(l, mkExecutionLine);
  } else if (breakpoint && code) {
    markerAdd(l, mkBreakpoint);
    markerAdd(l, mkBreakpointLine);
  } else if (code) {
    markerAdd(l, mkCodeDot);
  } else if (breakpoint) {
    markerAdd(l, mkInvalidBreakpoint);
    markerAdd(l, mkInvalidBreakpointLine);
  }
  // The highlight never covers the execution line or any breakpoint line, valid or not.
  if (line == Highlighted && line != ExecLine && !breakpoint) markerAdd(l, mkHighlightedLine);
}

QPixmap CodeEditor::MarkerPicture(Marker kind) const {
  // 14 by 14 pixels on a transparent background; kinds without a case here stay empty.
  QPixmap picture(14, 14);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind) {
    case mkCodeDot:
      p.setBrush(QColor(0x30, 0xA0, 0x30));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(7, 7), 2.5, 2.5);
      break;
    case mkExecutionArrow: {
      p.setBrush(QColor(0x00, 0x60, 0xFF));
      p.setPen(QColor(0x00, 0x30, 0x90));
      // Seven points: a shaft from x 2 to 7 and a head whose tip is at x 13, centred on y 7.
      const QPointF arrow[] = {{2, 4}, {7, 4}, {7, 1}, {13, 7}, {7, 13}, {7, 10}, {2, 10}};
      p.drawPolygon(arrow, 7);
      break;
    }
    case mkBreakpoint:
      p.setBrush(QColor(0xE0, 0x10, 0x10));
      p.setPen(QColor(0x80, 0x00, 0x00));
      p.drawEllipse(QPointF(7, 7), 5.5, 5.5);
      break;
    case mkInvalidBreakpoint:
      p.setBrush(QColor(0x90, 0x90, 0x90));
      p.setPen(QColor(0x80, 0x00, 0x00));
      p.drawEllipse(QPointF(7, 7), 5.5, 5.5);
      // The diagonal stroke is what sets an invalid breakpoint apart from a valid one besides its
      // grey fill.
      p.drawLine(QPointF(4, 4), QPointF(10, 10));
      break;
    default:
      break;
  }
  return picture;
}

}  // namespace dedavi::ide
