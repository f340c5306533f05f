#pragma once
// "Build", "Build All" and the device set-up on the existing pipeline. The pipeline runs on a
// worker thread so the window never freezes; its messages, progress and questions come back to
// the user-interface thread. Only one build runs at a time.

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "ide/DialogPrompt.h"
#include "ide/MessageWindow.h"
#include "project/ConfigOptions.h"

class QThread;

namespace dedavi {
class TBuildPipeline;
class TProjectInfo;
class TProjectToolchain;
}  // namespace dedavi

namespace dedavi::ide {

class BuildController : public QObject {
  Q_OBJECT

 public:
  explicit BuildController(IUserPrompt& prompt, QObject* parent = nullptr);
  ~BuildController() override;

  // The open project; a new one needs the device set-up before its first build.
  void SetProject(TProjectInfo* project);
  void SetConfigValues(const TConfigValues& values) { ConfigValues = values; }
  void MarkDeviceSetupNeeded() { DeviceSetupNeeded = true; }
  // Which output files the build writes and whether they show the C source lines; taken when
  // the next build starts.
  void SetOutputFiles(bool asmFile, bool listing, bool sourceLines) {
    AsmFile = asmFile;
    Listing = listing;
    SourceLines = sourceLines;
  }

  // False when a build runs or no project is open. `all` also recompiles the device definition
  // and the libraries when stale, and every source from scratch.
  bool Start(bool all);
  bool IsBuilding() const { return Building; }
  // The build's stages; code insight reads the library symbols its last load left.
  TProjectToolchain& ProjectToolchain() { return *Toolchain; }
  void Cancel() { CancelRequested = true; }
  // Waits, handling events, until the running build has finished; its result (0 success).
  int WaitForFinished();
  int LastResult() const { return Result; }

  // Saves the editor of a file before it is compiled (runs on the user-interface thread).
  std::function<void(const std::string& file)> SaveEditor;

  TBuildPipeline& Pipeline() { return *BuildPipeline; }

 signals:
  void started();
  void messageAdded(const dedavi::ide::TMessageRowView& row);
  void messagesCleared();
  void progressChanged(const QString& text, int percent, bool visible);
  void preprocessorReported(const QString& cppErrPath);
  void finished(int result);

 private:
  int RunBuild(bool all);

  GuiThreadPrompt Prompt;
  std::unique_ptr<TProjectToolchain> Toolchain;
  std::unique_ptr<TBuildPipeline> BuildPipeline;
  TProjectInfo* Project = nullptr;
  TConfigValues ConfigValues;
  bool DeviceSetupNeeded = true;
  bool AsmFile = true;
  bool Listing = true;
  bool SourceLines = true;
  bool Building = false;
  std::atomic<bool> CancelRequested{false};
  int Result = 0;
  QThread* Worker = nullptr;
};

}  // namespace dedavi::ide
