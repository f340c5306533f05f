/*
 * Shows the project in a dock as a tree with one root, labelled with the project name and device,
 * and five groups under it. The first four groups are filled from the project's source, header,
 * library and definition lists, and the fifth is filled later by ShowOutputFiles. Each file node
 * stores its name as the project lists it under kFileRole, and a double-click emits that name.
 * Root and group nodes have no stored name, so double-clicking them does nothing.
 */
#include "ide/ProjectPanel.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "ide/TextCodec.h"
#include "project/Paths.h"

namespace dedavi::ide {
namespace {

// The order matches the lists array in ShowProject, and ShowOutputFiles finds the output group as
// child 4.
const char* const kGroups[] = {"C Files", "H files", "Library Files", "PLD Files", "Output Files"};
constexpr int kFileRole = Qt::UserRole + 1;

}  // namespace

ProjectPanel::ProjectPanel(QWidget* parent) : QDockWidget(QStringLiteral("Project"), parent) {
  setObjectName(QStringLiteral("ProjectPanel"));
  Files = new QTreeWidget(this);
  Files->setObjectName(QStringLiteral("ProjectTree"));
  Files->setHeaderHidden(true);
  setWidget(Files);
  connect(Files, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    QString file = item->data(0, kFileRole).toString();
    if (!file.isEmpty()) emit fileActivated(file);
  });
  Clear();
}

void ProjectPanel::Clear() {
  Files->clear();
  setWindowTitle(QStringLiteral("Project"));
}

void ProjectPanel::ShowProject(const TProjectInfo& project) {
  Files->clear();
  setWindowTitle(QStringLiteral("Project: ") + DecodeCp1252(project.ProjectName));
  auto* root = new QTreeWidgetItem({DecodeCp1252(project.ProjectName + " (" + project.DeviceName + ")")});
  Files->addTopLevelItem(root);
  const std::vector<std::string>* lists[] = {&project.ProjectFiles, &project.HeaderFiles, &project.ObjLibFiles,
                                             &project.PLDFiles};
  for (int g = 0; g < 4; ++g) {
    auto* group = new QTreeWidgetItem(root, {QString::fromLatin1(kGroups[g])});
    for (const std::string& file : *lists[g]) {
      // Headers are stored as full paths, so only their file name is shown. The tooltip and the
      // stored role keep the full entry.
      std::string shown = g == 1 ? ExtractFileName(ToLocalPath(file)) : file;
      auto* item = new QTreeWidgetItem(group, {DecodeCp1252(shown)});
      item->setData(0, kFileRole, DecodeCp1252(file));
      item->setToolTip(0, DecodeCp1252(file));
    }
  }
  new QTreeWidgetItem(root, {QString::fromLatin1(kGroups[4])});
  Files->expandAll();
}

void ProjectPanel::ShowOutputFiles(const TProjectInfo& project) {
  // The tree must hold what ShowProject built: after Clear there is no root, and the call returns
  // without doing anything.
  QTreeWidgetItem* root = Files->topLevelItem(0);
  if (!root) return;
  QTreeWidgetItem* group = root->child(4);
  if (!group) return;
  // The previous build's nodes are deleted before refilling. Only the hex, asm and list files that
  // exist on disk are added.
  qDeleteAll(group->takeChildren());
  for (const std::string& file : {project.HexFileName, project.AsmFileName, project.LstFileName}) {
    if (!FileExists(file)) continue;
    auto* item = new QTreeWidgetItem(group, {DecodeCp1252(ExtractFileName(file))});
    item->setData(0, kFileRole, DecodeCp1252(file));
  }
  group->setExpanded(true);
}

}  // namespace dedavi::ide
