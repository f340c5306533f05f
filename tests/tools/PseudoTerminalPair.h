#pragma once
// Two connected pseudo-terminals made by socat: the terminal window opens one end by its link
// name, the test plays the board on the other.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace dedavi::tools::test {

class PseudoTerminalPair {
 public:
  PseudoTerminalPair();
  ~PseudoTerminalPair();

  // False (with the reason in Problem()) when socat is missing or the pair did not appear.
  bool Start();
  const QString& Problem() const { return Why; }
  // The end the window connects to.
  QString PortName() const { return Dir.filePath(QStringLiteral("port")); }

  // The board's side.
  bool Write(const QByteArray& bytes);
  // What arrived within `ms` milliseconds, stopping early once `count` bytes are there.
  QByteArray Read(int count, int ms = 3000);
  // The output speed the window's end is set to, as the kernel holds it (0 when unknown).
  unsigned LineSpeed() const;
  // The control and input mode flags of the window's end (character size, stop bits, parity).
  std::pair<unsigned, unsigned> LineFlags() const;
  // The pair disappears as an unplugged adapter does.
  void Kill();

 private:
  QTemporaryDir Dir;
  QProcess Socat;
  int Board = -1;
  QString Why;
};

}  // namespace dedavi::tools::test
