#include "ide/ToolController.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QKeySequence>
#include <QProcess>
#include <QTimer>

#include "ide/CodeEditor.h"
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
  connect(AutoSave, &QTimer::timeout, this, &ToolController::autoSaveDue);
}

void ToolController::ApplyToEditor(CodeEditor& editor) const {
  editor.CommentStyle = static_cast<TCommentStyle>(Prefs.CommentStyle);
  editor.SetHighlightActiveLine(Prefs.HighlightActiveLine);
}

void ToolController::ShowPreferences(QWidget* parent) {
  PreferencesDialog dialog(Prefs, Prompt, parent);
  connect(&dialog, &PreferencesDialog::applied, this, &ToolController::Apply);
  dialog.exec();
}

void ToolController::Apply(const Preferences& preferences) {
  Prefs = preferences;
  for (CodeEditor* e : Editors.Editors()) ApplyToEditor(*e);
  Projects.Project().OptimizationLevel = Prefs.OptimizationLevel;
  Projects.SearchFolders = Prefs.SearchPaths;
  for (size_t slot = 0; slot < Preferences::kToolSlots; ++slot) {
    QAction* a = ToolActions[slot];
    if (!a) continue;
    const TTool* tool = slot < Prefs.Tools.size() ? &Prefs.Tools[slot] : nullptr;
    bool usable = tool && !tool->FileName.empty();
    a->setEnabled(usable);
    a->setText(usable && !tool->Name.empty() ? DecodeCp1252(tool->Name) : QStringLiteral("T%1").arg(slot + 1));
    a->setToolTip(a->text());
    a->setShortcut(usable ? QKeySequence(DecodeCp1252(tool->ShortCut), QKeySequence::PortableText) : QKeySequence());
  }
  if (Prefs.Has(ofAutoSave)) {
    AutoSave->start(Prefs.AutoSaveMinutes * 60000);
  } else {
    AutoSave->stop();
  }
  emit applied();
}

void ToolController::StartProgrammer() {
  const TProjectInfo& project = Projects.Project();
  TProgrammerCommand command = ProgrammerCommand(Prefs, project.DeviceName, project.HexFileName,
                                                 project.BuildType == btIcdDebug);
  if (!command.Problem.empty()) {
    Prompt.ShowMessage(TPromptIcon::Warning, command.Problem);
    return;
  }
  QStringList args;
  for (const std::string& a : command.Arguments) args << DecodeCp1252(a);
  if (!QProcess::startDetached(DecodeCp1252(command.Program), args, DecodeCp1252(ProgramFolder()))) {
    Prompt.ShowMessage(TPromptIcon::Error, "Cannot start \"" + command.Program + "\".");
    return;
  }
  // The debugger compares these to tell whether the chip holds the current build.
  Settings.Main().WriteString(IdeSettings::kMainSection, "Last_Programmed", project.HexFileName);
  Settings.Main().WriteInteger(IdeSettings::kMainSection, "Last_Programmed_Time",
                               QFileInfo(DecodeCp1252(project.HexFileName)).lastModified().toSecsSinceEpoch());
  Settings.Save();
}

void ToolController::RunTool(size_t slot) {
  if (slot >= Prefs.Tools.size()) return;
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
  std::string line = ToolCommandLine(tool, context);
  QStringList args = QProcess::splitCommand(DecodeCp1252(line.substr(std::min(line.size(), tool.FileName.size() + 1))));
  if (!QProcess::startDetached(DecodeCp1252(tool.FileName), args, DecodeCp1252(ProgramFolder())))
    Prompt.ShowMessage(TPromptIcon::Error, "Cannot start \"" + tool.FileName + "\".");
}

}  // namespace dedavi::ide
