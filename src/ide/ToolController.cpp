/*
 * Holds the current Preferences and pushes them out to the rest of the program. Apply copies them
 * in, reloads the colour scheme, restyles every open editor, hands the optimization level and
 * search folders to the project, relabels the tool actions, starts or stops the auto-save timer
 * and emits applied. ShowPreferences runs the dialog modally with its applied signal wired to
 * Apply. RunTool, StartProgrammer and RunExternalProgram each build a program name and argument
 * list and pass through Start, which resolves the program and launches it detached, reporting any
 * failure through the prompt. ToolActions must be filled before Apply for the actions to be
 * updated; null slots are skipped.
 */
#include "ide/ToolController.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QKeySequence>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "ide/CodeEditor.h"
#include "ide/ExternalPrograms.h"
#include "ide/EditorTabs.h"
#include "ide/IdeSettings.h"
#include "ide/PreferencesDialog.h"
#include "ide/ProjectController.h"
#include "ide/TextCodec.h"
#include "project/ProgramFolder.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

ToolController::ToolController(IUserPrompt& prompt, EditorTabs& editors, ProjectController& projects,
                               IdeSettings& settings, QObject* parent)
    : QObject(parent), Prompt(prompt), Editors(editors), Projects(projects), Settings(settings), AutoSave(new QTimer(this)) {
  // The timer is parented to this object, and its timeout is only relayed as autoSaveDue; the
  // saving itself happens elsewhere.
  connect(AutoSave, &QTimer::timeout, this, &ToolController::autoSaveDue);
}

void ToolController::ApplyToEditor(CodeEditor& editor) const {
  editor.CommentStyle = static_cast<TCommentStyle>(Prefs.CommentStyle);
  editor.ApplyScheme(Scheme);
  editor.SetHighlightActiveLine(Prefs.HighlightActiveLine);
  // Bracket and begin/end pairing are two separate bits of the same Flags word.
  editor.SetPairHighlighting((Prefs.Flags & ofHighlightBrackets) != 0, (Prefs.Flags & ofHighlightBeginEnd) != 0);
}

void ToolController::ShowPreferences(QWidget* parent) {
  // The dialog lives on the stack for the modal exec. Each applied signal it emits while open runs
  // Apply, so Apply may run several times per dialog.
  PreferencesDialog dialog(Prefs, Prompt, parent);
  connect(&dialog, &PreferencesDialog::applied, this, &ToolController::Apply);
  dialog.exec();
}

void ToolController::Apply(const Preferences& preferences) {
  // Computed before Prefs is overwritten. The !SchemeRead term makes the very first Apply count as
  // a change, so a broken scheme is reported at startup too.
  bool schemeChanged = preferences.ColorSchemeName != Prefs.ColorSchemeName || !SchemeRead;
  Prefs = preferences;
  // Read on every apply: the dialog may have written the chosen scheme's file anew.
  Scheme = ColorScheme();
  std::string problem;
  QString scheme = DecodeCp1252(Prefs.ColorSchemeName);
  // An empty scheme name skips loading and keeps the default scheme. A failed load also falls back
  // to the default.
  if (!scheme.isEmpty() && !Scheme.Load(SchemeFileForReading(scheme), problem)) {
    Scheme = ColorScheme();
    // Said once per scheme, not on every apply.
    if (schemeChanged) Prompt.ShowMessage(TPromptIcon::Warning, problem);
  }
  SchemeRead = true;
  for (CodeEditor* e : Editors.Editors()) ApplyToEditor(*e);
  Projects.Project().OptimizationLevel = Prefs.OptimizationLevel;
  Projects.SearchFolders = Prefs.SearchPaths;
  // A slot beyond the configured tools, or one with no file name, is disabled, loses its shortcut
  // and is captioned by number. For example, slot index 2 becomes "T3".
  for (size_t slot = 0; slot < Preferences::kToolSlots; ++slot) {
    QAction* a = ToolActions[slot];
    if (!a) continue;
    const TTool* tool = slot < Prefs.Tools.size() ? &Prefs.Tools[slot] : nullptr;
    bool usable = tool && !tool->FileName.empty();
    a->setEnabled(usable);
    a->setText(usable && !tool->Name.empty() ? DecodeCp1252(tool->Name) : QStringLiteral("T%1").arg(slot + 1));
    a->setToolTip(a->text());
    // The stored shortcut text is parsed in Qt's portable form, such as "Ctrl+F9".
    a->setShortcut(usable ? QKeySequence(DecodeCp1252(tool->ShortCut), QKeySequence::PortableText) : QKeySequence());
  }
  if (Prefs.Has(ofAutoSave)) {
    // Minutes become milliseconds, so 5 gives 300000. Calling start on a running timer restarts
    // its interval.
    AutoSave->start(Prefs.AutoSaveMinutes * 60000);
  } else {
    AutoSave->stop();
  }
  emit applied();
}

namespace {

// The executable a name stands for: a path as it is, a bare name looked up in PATH; empty when
// there is none.
QString FindProgram(const QString& name) {
  if (name.trimmed().isEmpty()) return {};
  // A name without "/" is looked up in PATH. A name with a slash must be an existing executable
  // file; a relative one is made absolute against the current directory.
  if (!name.contains(u'/')) return QStandardPaths::findExecutable(name);
  QFileInfo info(name);
  return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

}  // namespace

bool ToolController::Start(const std::string& caption, const std::string& program, const QStringList& arguments) {
  QString path = FindProgram(DecodeCp1252(program));
  if (path.isEmpty()) {
    Prompt.ShowMessage(TPromptIcon::Error, "\"" + caption + "\" cannot start: \"" + program +
                                               "\" was not found or is not a program. Its path is set in the preferences.");
    return false;
  }
  // Runs detached, so nothing waits for the program or reads its output; its working directory is
  // the program folder.
  if (!QProcess::startDetached(path, arguments, DecodeCp1252(ProgramFolder()))) {
    Prompt.ShowMessage(TPromptIcon::Error, "Cannot start \"" + program + "\".");
    return false;
  }
  return true;
}

bool ToolController::StartProgrammer() {
  const TProjectInfo& project = Projects.Project();
  // The empty-name check comes first, so an unbuilt project is reported before any file lookup.
  if (project.HexFileName.empty() || !QFileInfo::exists(DecodeCp1252(project.HexFileName))) {
    Prompt.ShowMessage(TPromptIcon::Warning, "\"" + project.HexFileName + "\" was not found: build the project first.");
    return false;
  }
  TProgrammerCommand command = ProgrammerCommand(Prefs, project.DeviceName, project.HexFileName,
                                                 project.BuildType == btIcdDebug);
  if (!command.Problem.empty()) {
    Prompt.ShowMessage(TPromptIcon::Warning, command.Problem);
    return false;
  }
  QStringList args;
  for (const std::string& a : command.Arguments) args << DecodeCp1252(a);
  if (!Start("Programmer", command.Program, args)) return false;
  // The debugger compares these to tell whether the chip holds the current build.
  Settings.Main().WriteString(IdeSettings::kMainSection, "Last_Programmed", project.HexFileName);
  Settings.Main().WriteInteger(IdeSettings::kMainSection, "Last_Programmed_Time",
                               QFileInfo(DecodeCp1252(project.HexFileName)).lastModified().toSecsSinceEpoch());
  Settings.Save();
  return true;
}

bool ToolController::RunExternalProgram(size_t program) {
  // An out-of-range index returns false with no message.
  if (program >= kExternalPrograms.size()) return false;
  return Start(kExternalPrograms[program].Caption, Prefs.ProgramPath(program), {});
}

bool ToolController::RunTool(size_t slot) {
  // An unknown slot returns false without a message, unlike a missing program, which Start
  // reports.
  if (slot >= Prefs.Tools.size()) return false;
  TToolContext context;
  const TProjectInfo& project = Projects.Project();
  context.ProjectFileName = project.ProjectFileName;
  context.DeviceName = project.DeviceName;
  context.ClockMHz = project.DeviceClock;
  if (CodeEditor* e = Editors.Current()) {
    int line = 0;
    int index = 0;
    e->getCursorPosition(&line, &index);
    context.EditorOpen = true;
    context.UnitFileName = EncodeCp1252(e->FileName());
    context.CaretLine = line + 1;
    context.CaretColumn = index + 1;
    context.WordAtCursor = EncodeCp1252(e->wordAtLineIndex(line, index));
  }
  // The file name is the program; the expanded parameters become its arguments, no shell between.
  const TTool& tool = Prefs.Tools[slot];
  // Clearing FileName on a copy makes ToolCommandLine expand only the parameters. splitCommand
  // then splits them on blanks, honouring quotes.
  TTool parameters = tool;
  parameters.FileName.clear();
  QStringList args = QProcess::splitCommand(DecodeCp1252(ToolCommandLine(parameters, context).substr(1)));
  // A tool without a name is captioned "T" plus its one-based slot number in any message.
  return Start(tool.Name.empty() ? "T" + std::to_string(slot + 1) : tool.Name, tool.FileName, args);
}

}  // namespace dedavi::ide
