/*
 * Gives one editor page its code insight: a debounced background analysis that feeds the explorer,
 * plus parameter hints, completion lists, template expansion and auto-correct. Each text change
 * restarts a single-shot timer. Its timeout starts a worker thread that analyses a copy of the
 * text, and the result comes back to the GUI thread through a queued call to RunFinished, which
 * keeps it only when no newer run has started. Hints and completion look first in the last clean
 * snapshot and then in library tables described by a second front end used only on the GUI thread.
 * An event filter catches Ctrl+Space, Ctrl+Shift+Space and Ctrl+J, and typed characters drive
 * hints and auto-correct.
 */
#include "ide/EditorInsight.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QKeyEvent>

#include <algorithm>
#include <set>

#include "compiler/CCompilerNoEmit.h"
#include "ide/CodeEditor.h"
#include "ide/ParameterHintScan.h"
#include "ide/Preferences.h"
#include "ide/TextCodec.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi::ide {
namespace {

// QChar's Unicode tests are used, so accented letters also count as word characters.
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The preprocessed file of the last build of a source: "Blink.c" -> "Blink.cp".
std::string PreprocessedFileOf(const QString& source) {
  // completeBaseName drops only the last suffix, so "dir/a.b.c" gives "dir/a.b.cp".
  QFileInfo info(source);
  return EncodeCp1252(info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".cp"));
}

}  // namespace

EditorInsight::EditorInsight(CodeEditor& editor, const Preferences& preferences, TLibrarySymbols library)
    : QObject(&editor), Editor(editor), Prefs(preferences), Library(std::move(library)),
      Insight(std::make_unique<TCCompilerNoEmit>()) {
  setObjectName(QStringLiteral("editorInsight"));
  // Every textChanged restarts the timer, so a run starts kRefreshDelayMs (600 ms) after the last
  // change rather than once per keystroke.
  RefreshTimer.setSingleShot(true);
  RefreshTimer.setInterval(kRefreshDelayMs);
  connect(&RefreshTimer, &QTimer::timeout, this, &EditorInsight::StartRun);
  connect(&editor, &QsciScintilla::textChanged, &RefreshTimer, qOverload<>(&QTimer::start));
  connect(&editor, &QsciScintilla::SCN_CHARADDED, this, &EditorInsight::CharacterAdded);
  // Keys are caught before the component sees them: its own bindings would take them first.
  editor.installEventFilter(this);
  editor.viewport()->installEventFilter(this);
  // The separator is a newline, the same character ShowCompletion joins its list with.
  Editor.SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1);
  Editor.SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, static_cast<long>('\n'));
  // A first run is queued so a page gets a snapshot without any edit.
  RefreshTimer.start();
}

bool EditorInsight::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on both the editor and its viewport, so a key is seen whichever of them
  // receives it.
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Modifiers other than Ctrl, Shift and Alt are masked off before the exact comparisons, so
  // Ctrl+Shift+Space does not match the Ctrl+Space test. Returning true keeps the key from the
  // component.
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
    ShowCompletion();
    return true;
  }
  if (key->key() == Qt::Key_Space && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    ShowParameterHint();
    return true;
  }
  if (key->key() == Qt::Key_J && mods == Qt::ControlModifier) {
    ExpandTemplate();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

EditorInsight::~EditorInsight() {
  // The run holds the page's front end; a page is closed only after it ends (a large file takes a
  // fraction of a second).
  if (Worker.joinable()) Worker.join();
}

EditorInsight* EditorInsight::Of(const CodeEditor* editor) {
  // Finds the child by the object name set in the constructor; a null editor or a page without
  // insight gives null.
  return editor ? editor->findChild<EditorInsight*>(QStringLiteral("editorInsight"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void EditorInsight::StartRun() {
  // A joinable worker may have finished but not yet been joined; either way RunAgain makes
  // RunFinished start one more run with the text current then.
  if (Worker.joinable()) {  // one run at a time; the newest text follows
    RunAgain = true;
    return;
  }
  const std::string name = EncodeCp1252(Editor.FileName());
  const bool asmPage = IsAsmSourceName(name);
  // A page with a name that is neither C nor assembly is skipped; an unnamed page is analysed as
  // C, without a preprocessed file.
  if (!asmPage && !IsCSourceName(name) && !name.empty()) return;
  std::string text = EncodeCp1252(Editor.text());
  const std::string preprocessed = asmPage || name.empty() ? std::string() : PreprocessedFileOf(Editor.FileName());
  // The generation is raised on the GUI thread and captured by value. The text is copied, so the
  // editor may change while the worker runs.
  const int generation = ++Generation;
  Worker = std::thread([this, text = std::move(text), preprocessed, asmPage, generation] {
    TInsightSnapshot snapshot;
    if (asmPage) {
      snapshot = AsmLabelSnapshot(text);
    } else {
      std::string built;
      // The built file is read only when the text contains "include" anywhere, as a plain
      // substring.
      if (!preprocessed.empty() && text.find("include") != std::string::npos) ReadFileText(preprocessed, built);
      snapshot = RunCodeInsight(*Insight, text, built);
    }
    // Queued with `this` as context, so RunFinished and Apply run on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this, s = std::move(snapshot), generation]() mutable { RunFinished(std::move(s), generation); },
        Qt::QueuedConnection);
  });
}

void EditorInsight::RunFinished(TInsightSnapshot snapshot, int generation) {
  // Posting the result is the worker's last step, so this join only waits for the thread to end.
  if (Worker.joinable()) Worker.join();
  // A refresh made meanwhile has seen newer text.
  if (generation == Generation) Apply(std::move(snapshot));
  if (RunAgain) {
    RunAgain = false;
    StartRun();
  }
}

// Stops any pending timer and waits for a running worker. It then raises Generation, so that
// worker's result, if still queued, is dropped in RunFinished. Unlike StartRun it reads the
// preprocessed file whatever the text contains.
void EditorInsight::RefreshNow() {
  RefreshTimer.stop();
  if (Worker.joinable()) Worker.join();
  ++Generation;
  const std::string name = EncodeCp1252(Editor.FileName());
  const std::string text = EncodeCp1252(Editor.text());
  if (IsAsmSourceName(name)) {
    Apply(AsmLabelSnapshot(text));
    return;
  }
  if (!IsCSourceName(name) && !name.empty()) return;
  std::string built;
  if (!name.empty()) ReadFileText(PreprocessedFileOf(Editor.FileName()), built);
  Apply(RunCodeInsight(*Insight, text, built));
}

// A run with errors leaves the explorer as it was: the page is being typed.
void EditorInsight::Apply(TInsightSnapshot snapshot) {
  // Example: a run with errors leaves Last and the explorer unchanged.
  if (!snapshot.Clean) return;
  Last = std::move(snapshot);
  emit snapshotChanged();
}

TCCompilerNoEmit& EditorInsight::LibraryDescriber() {
  // The describer is created on first use but re-attached and re-described on every call, so it
  // follows what Library returns now; without a Library callback both tables are null.
  if (!Describer) Describer = std::make_unique<TCCompilerNoEmit>();
  const auto [functions, variables] = Library ? Library() : std::pair<const TNameTable*, const TNameTable*>{};
  Describer->AttachLibrary(functions, variables);
  Describer->DescribeLibrary();
  return *Describer;
}

bool EditorInsight::LookUpRoutine(const std::string& name, std::string& routine, std::vector<std::string>& params) {
  for (const TInsightSymbol& f : Last.Functions) {
    // The page's own functions come first, compared by SameText, and the first match wins.
    // `routine` gets the spelling as declared.
    if (!SameText(f.Name, name)) continue;
    routine = f.Name;
    params = SplitParamHintText(f.HintText);
    return true;
  }
  TCCompilerNoEmit& describer = LibraryDescriber();
  if (const TNameTable* functions = describer.LibraryFunctionTable()) {
    if (const TIntermObj* f = functions->Find(name)) {
      routine = f->Ident;
      params = SplitParamHintText(TCCompilerNoEmit::ParamHintText(f));
      return true;
    }
  }
  return false;
}

bool EditorInsight::ShowParameterHint() {
  int line = 0, index = 0;
  Editor.getCursorPosition(&line, &index);
  // Only the caret's line up to the caret is scanned, in Cp1252 bytes.
  const std::string before = EncodeCp1252(Editor.text(line).left(index));
  const TParameterHint hint = ScanParameterHint(
      before, [this](const std::string& name, std::string& routine, std::vector<std::string>& params) {
        return LookUpRoutine(name, routine, params);
      });
  if (!hint.Found) {
    Editor.SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
    HintText.clear();
    return false;
  }
  // Builds "name(p1, p2)" and records where the current parameter lies. Example: "delay" with
  // {"int ms", "char x"} and Current 1 gives "delay(int ms, char x)" with the mark from 14 to 20.
  // The offsets are counted in the Cp1252 string.
  std::string text = hint.Routine + "(";
  size_t markFrom = 0, markTo = 0;
  for (size_t i = 0; i < hint.Params.size(); ++i) {
    if (i > 0) text += ", ";
    if (static_cast<int>(i) == hint.Current) markFrom = text.size();
    text += hint.Params[i];
    if (static_cast<int>(i) == hint.Current) markTo = text.size();
  }
  if (hint.Params.empty()) text += "*no parameters expected*";
  text += ")";
  HintText = DecodeCp1252(text);
  const QByteArray bytes = HintText.toUtf8();
  // The hint is anchored at the caret's current position.
  Editor.SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW, static_cast<unsigned long>(Editor.SendScintilla(
                                                              QsciScintillaBase::SCI_GETCURRENTPOS)),
                       bytes.constData());
  Editor.SendScintilla(QsciScintillaBase::SCI_CALLTIPSETHLT, static_cast<unsigned long>(markFrom),
                       static_cast<long>(markTo));
  return true;
}

QString EditorInsight::WordBeforeCaret(int& start) const {
  int line = 0, index = 0;
  Editor.getCursorPosition(&line, &index);
  const QString text = Editor.text(line);
  start = index;
  while (start > 0 && start <= text.size() && IsWordChar(text[start - 1])) --start;
  return text.mid(start, index - start);
}

bool EditorInsight::ExpandTemplate() {
  int start = 0;
  const QString word = WordBeforeCaret(start);
  if (word.isEmpty()) return false;
  const TAutoCompleteTemplate* found = nullptr;
  for (const TAutoCompleteTemplate& t : Prefs.Templates)
    if (SameText(t.KeyWord, EncodeCp1252(word))) found = &t;
  if (!found) return false;
  int line = 0, index = 0;
  Editor.getCursorPosition(&line, &index);
  // Following lines of the template take the indentation of the line it is typed on.
  const QString lineText = Editor.text(line);
  int indent = 0;
  while (indent < lineText.size() && (lineText[indent] == QLatin1Char(' ') || lineText[indent] == QLatin1Char('\t')))
    ++indent;
  QString code = DecodeCp1252(found->Code);
  code.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Example: code "if (|) {\r\n}" typed on a line indented by two spaces becomes "if () {\n  }".
  // The first '|' is removed and marks where the caret goes.
  code.replace(QLatin1Char('\n'), QLatin1Char('\n') + lineText.left(indent));
  const int caret = code.indexOf(QLatin1Char('|'));
  if (caret >= 0) code.remove(caret, 1);
  // The key word's replacement is one undo step.
  Editor.beginUndoAction();
  Editor.setSelection(line, start, line, index);
  Editor.replaceSelectedText(code);
  Editor.endUndoAction();
  const int from = static_cast<int>(Editor.positionFromLineIndex(line, start));
  // Scintilla positions are in UTF-8 bytes, so the caret offset is measured in bytes of the
  // inserted code.
  const int to = caret >= 0 ? from + code.left(caret).toUtf8().size() : from + code.toUtf8().size();
  Editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(to));
  return true;
}

void EditorInsight::ShowCompletion() {
  // With auto-complete on, a template key word is expanded and no list is shown.
  if (Prefs.Has(ofAutoComplete) && ExpandTemplate()) return;
  int start = 0;
  const QString word = WordBeforeCaret(start);
  // The page's symbols, the library's routines and the device's registers and bits.
  std::set<std::string, NoCaseLess> names;
  for (const TInsightSymbol& f : Last.Functions) {
    names.insert(f.Name);
    for (const TInsightSymbol& c : f.Children) names.insert(c.Name);
  }
  for (const TInsightSymbol& g : Last.Globals) names.insert(g.Name);
  TCCompilerNoEmit& describer = LibraryDescriber();
  for (const TNameTable* table : {describer.LibraryFunctionTable(), describer.LibraryVariableTable()})
    if (table)
      for (const auto& [name, object] : table->Entries())
        if (name != "main" && name != "interrupt") names.insert(object->Ident);
  QStringList list;
  for (const std::string& n : names)
    if (word.isEmpty() || StartsWithText(n, EncodeCp1252(word))) list << DecodeCp1252(n);
  if (list.isEmpty()) return;
  const QByteArray bytes = list.join(QLatin1Char('\n')).toUtf8();
  // The length passed is the typed prefix in bytes, which Scintilla replaces with the chosen
  // entry.
  Editor.SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, static_cast<unsigned long>(word.toUtf8().size()),
                       bytes.constData());
}

void EditorInsight::CharacterAdded(int character) {
  const QChar c(character);
  // '(' and ',' refresh the hint for the call the caret is in; ')' closes it.
  if (character == '(' || character == ',') {
    ShowParameterHint();
  } else if (character == ')') {
    Editor.SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
    HintText.clear();
  }
  if (!IsWordChar(c) && Prefs.Has(ofAutoCorrect)) {
    const int position = static_cast<int>(Editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // The word ends before the character just typed (a line break may be two).
    const int typed = character == '\n' && position >= 2 &&
                              Editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(position - 2)) == '\r'
                          ? 2
                          : 1;
    AutoCorrectBefore(position - typed);
  }
}

// Replaces the word that ends at `position` when the auto-correct list has it.
void EditorInsight::AutoCorrectBefore(int position) {
  // Nothing happens at position 0 or when the auto-correct list is empty.
  if (position <= 0 || Prefs.AutoCorrect.empty()) return;
  const int start = static_cast<int>(Editor.SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION,
                                                          static_cast<unsigned long>(position), 1L));
  if (start >= position) return;
  QByteArray bytes(position - start, '\0');
  Editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), static_cast<long>(position));
  Editor.SendScintilla(QsciScintillaBase::SCI_GETTARGETTEXT, 0UL, bytes.data());
  const std::string word = EncodeCp1252(QString::fromUtf8(bytes));
  // The first entry matching the word by SameText wins; entries with an empty source are skipped.
  for (const auto& [from, to] : Prefs.AutoCorrect) {
    if (from.empty() || !SameText(from, word)) continue;
    const QByteArray replacement = DecodeCp1252(to).toUtf8();
    const int caret = static_cast<int>(Editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    Editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), static_cast<long>(position));
    Editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                         replacement.constData());
    Editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                         static_cast<unsigned long>(caret + replacement.size() - (position - start)));
    return;
  }
}

}  // namespace dedavi::ide
