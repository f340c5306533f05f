/*
 * Drives builds of the open project on a worker thread while the user-interface thread keeps
 * running. The constructor wires the pipeline's callbacks so that messages, progress and
 * preprocessor reports are copied on the worker and re-emitted as signals through queued calls on
 * this object's thread, and saving an editor is handed to RunOnGuiThread. Start launches RunBuild
 * on a new QThread, and its result comes back through a queued call that sets Result, clears
 * Building and emits finished. Cancel only raises a flag, which the pipeline sees the next time it
 * asks to process events.
 */
#include "ide/BuildController.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <cstdio>

#include "ide/TextCodec.h"
#include "link/ProjectToolchain.h"
#include "project/BuildPipeline.h"
#include "project/Paths.h"

namespace dedavi::ide {

BuildController::BuildController(IUserPrompt& prompt, QObject* parent)
    : QObject(parent),
      Prompt(prompt),
      Toolchain(std::make_unique<TProjectToolchain>()),
      BuildPipeline(std::make_unique<TBuildPipeline>(*Toolchain, Prompt)) {
  TBuildPipeline& p = *BuildPipeline;
  // These run on the worker: copy what the window needs and hand it over.
  p.Messages.OnAdded = [this](size_t index) {
    // The row is turned into a view here, on the worker, so the queued lambda carries its own copy
    // instead of reading the message list from the other thread later.
    TMessageRowView view = ViewOf(BuildPipeline->Messages.Row(index));
    QMetaObject::invokeMethod(this, [this, view] { emit messageAdded(view); }, Qt::QueuedConnection);
  };
  p.Messages.OnCleared = [this] {
    QMetaObject::invokeMethod(this, [this] { emit messagesCleared(); }, Qt::QueuedConnection);
  };
  // Text, percent and visibility are read on the worker at the moment of the change and captured
  // by value; the signal itself fires later on the user-interface thread.
  p.Progress.OnChanged = [this] {
    QString text = DecodeCp1252(BuildPipeline->Progress.Text);
    int percent = BuildPipeline->Progress.Percent;
    bool visible = BuildPipeline->Progress.Visible;
    QMetaObject::invokeMethod(this, [=, this] { emit progressChanged(text, percent, visible); }, Qt::QueuedConnection);
  };
  p.Progress.ProcessEvents = [this] {
    // exchange(false) consumes a pending cancel in one step, so one Cancel call turns into one
    // PressCancel.
    if (CancelRequested.exchange(false)) BuildPipeline->Progress.PressCancel();
  };
  // The same hook runs while the preprocessor is waited on, so a cancel is also seen during that
  // wait.
  p.Preprocessor.WhileWaiting = p.Progress.ProcessEvents;
  p.SaveEditor = [this](const std::string& file) {
    // Does nothing when no SaveEditor handler is set; otherwise the save goes through
    // RunOnGuiThread, with file captured by reference.
    if (SaveEditor) RunOnGuiThread([&] { SaveEditor(file); });
  };
  // Only the path reaches the window; the second argument is ignored.
  p.OnPreprocessorErrors = [this](const std::string& path, const std::string&) {
    QString file = QString::fromStdString(path);
    QMetaObject::invokeMethod(this, [this, file] { emit preprocessorReported(file); }, Qt::QueuedConnection);
  };
  Toolchain->CompileLibrarySource = [this](const std::string& source) {
    // True exactly when CompileFile returns a zero or false value.
    return !BuildPipeline->CompileFile(source, true);
  };
}

BuildController::~BuildController() {
  if (Worker) {
    // The flag is raised first so the pipeline can stop early; wait(20) returns false while the
    // thread still runs, and each miss pumps events once more before trying again.
    CancelRequested = true;
    // Questions of the worker wait on this thread: let them through while it ends.
    while (!Worker->wait(20)) QCoreApplication::processEvents();
    delete Worker;
  }
}

void BuildController::SetProject(TProjectInfo* project) {
  Project = project;
  BuildPipeline->SetProject(project);
  // Each new project forces the device set-up on its next build.
  DeviceSetupNeeded = true;
}

bool BuildController::Start(bool all) {
  // Refuses a second build while Building is set, and needs an open project with a name.
  if (Building || !Project || Project->ProjectName.empty()) return false;
  if (Worker) {
    // Building is false here, so the old worker has posted its result; wait() joins the thread
    // before its object is deleted, and only one QThread is kept at a time.
    Worker->wait();
    delete Worker;
    Worker = nullptr;
  }
  Building = true;
  // Clears a cancel left from an earlier build so it cannot stop this one.
  CancelRequested = false;
  // Set here, not on the worker: the window may change it while a build runs.
  Toolchain->AsmInOutput = AsmFile;
  Toolchain->ListingInOutput = Listing;
  Toolchain->SourceLinesInOutput = SourceLines;
  emit started();
  // Result and Building change only inside the queued call, on this object's thread, never on the
  // worker.
  Worker = QThread::create([this, all] {
    int result = RunBuild(all);
    QMetaObject::invokeMethod(
        this,
        [this, result] {
          Result = result;
          Building = false;
          emit finished(result);
        },
        Qt::QueuedConnection);
  });
  Worker->start();
  return true;
}

int BuildController::RunBuild(bool all) {
  TBuildPipeline& p = *BuildPipeline;
  if (all) {
    // Build All deletes, for each project file that can be located, the file of the same name with
    // extension .tvl; a file that cannot be deleted is skipped without notice.
    for (const std::string& file : Project->ProjectFiles) {
      std::string found = Project->Locate(file);
      if (!found.empty()) std::remove(ChangeFileExt(found, ".tvl").c_str());
    }
    DeviceSetupNeeded = true;
  }
  if (DeviceSetupNeeded) {
    // The set-up's result is kept in DeviceSetupStale, and the flag is cleared either way, so the
    // set-up runs once per new project, MarkDeviceSetupNeeded or Build All.
    p.DeviceSetupStale = p.DeviceSetup();
    DeviceSetupNeeded = false;
  }
  // Without the wizard's words (a device whose definition was compiled only now) the project's
  // own flags give them, as the command line does.
  if (ConfigValues.empty()) {
    // ConfigValuesForProject is handed a copy of the project rather than the open project itself.
    TProjectInfo copy = *Project;
    Toolchain->ConfigValues = ConfigValuesForProject(copy, Toolchain->Loader().ConfigList());
  } else {
    Toolchain->ConfigValues = ConfigValues;
  }
  return p.BuildProject();
}

// Runs a local event loop until finished arrives; Result is set before finished is emitted, so the
// return value is this build's result. With no build running it returns the last result at once.
int BuildController::WaitForFinished() {
  if (Building) {
    QEventLoop loop;
    connect(this, &BuildController::finished, &loop, &QEventLoop::quit);
    if (Building) loop.exec();
  }
  return Result;
}

}  // namespace dedavi::ide
