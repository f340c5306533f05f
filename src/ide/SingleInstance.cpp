/*
 * Carries one start's command-line arguments to another over a local socket named by Key. HandOver
 * connects as a client and writes absolute paths one per line, ending with a blank line. Listen
 * opens the server, gathers each connection's bytes until it disconnects, then splits them into
 * lines and emits argumentsReceived.
 */
#include "ide/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace dedavi::ide {

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), Key(std::move(key)) {
  // getuid makes the default name per user, e.g. "dedavi-1000" for user id 1000.
  if (Key.isEmpty()) Key = QStringLiteral("dedavi-%1").arg(getuid());
}

bool SingleInstance::HandOver(const QStringList& args, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(Key);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QStringList absolute;
  // Paths are made absolute here because the receiving program resolves them from its own working
  // directory.
  for (const QString& a : args) absolute << QFileInfo(a).absoluteFilePath();
  socket.write(absolute.join(QChar(u'\n')).toUtf8());
  socket.write("\n\n");
  socket.flush();
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::Listen() {
  Server = new QLocalServer(this);
  Server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!Server->listen(Key)) {
    // A channel left by a program that crashed.
    QLocalServer::removeServer(Key);
    // The name is removed and listening is tried once more; a second failure returns false.
    if (!Server->listen(Key)) return false;
  }
  connect(Server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
      // Both handlers share this buffer, so the chunks from readyRead and the final read collect
      // in one place.
      auto buffer = std::make_shared<QByteArray>();
      connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] { buffer->append(socket->readAll()); });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        QStringList args;
        // The message is split only at disconnect. SkipEmptyParts drops the trailing blank line,
        // so no empty argument is emitted.
        for (const QString& line : QString::fromUtf8(*buffer).split(QChar(u'\n'), Qt::SkipEmptyParts)) args << line;
        socket->deleteLater();
        emit argumentsReceived(args);
      });
    }
  });
  return true;
}

}  // namespace dedavi::ide
