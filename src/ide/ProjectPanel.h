#pragma once
// The project summary on the left: the project's sources, headers, libraries, definition files
// and what the last build wrote.

#include <QDockWidget>

#include "project/ProjectInfo.h"

class QTreeWidget;

namespace dedavi::ide {

class ProjectPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit ProjectPanel(QWidget* parent = nullptr);

  void ShowProject(const TProjectInfo& project);
  void ShowOutputFiles(const TProjectInfo& project);
  void Clear();
  QTreeWidget* Tree() const { return Files; }

 signals:
  // A file node was double-clicked: its name as the project lists it.
  void fileActivated(const QString& name);

 private:
  QTreeWidget* Files;
};

}  // namespace dedavi::ide
