#pragma once
// One running program per user: a second start hands its arguments to the first and ends.

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace dedavi::ide {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `key` names the channel; the default is per user.
  explicit SingleInstance(QString key = {}, QObject* parent = nullptr);

  // True when a running instance took the arguments (as absolute paths); this start then ends.
  bool HandOver(const QStringList& args, int timeoutMs = 1000);
  // Listens for later starts; false when the channel cannot be opened.
  bool Listen();

 signals:
  void argumentsReceived(const QStringList& args);

 private:
  QString Key;
  QLocalServer* Server = nullptr;
};

}  // namespace dedavi::ide
