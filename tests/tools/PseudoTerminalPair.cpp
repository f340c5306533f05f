/*
 * Joins two pseudo-terminals with socat: one at PortName() for the code under test, and one called
 * board, opened here without blocking, through which the test plays the device. Start must succeed
 * before Write or Read does anything, since both need the board descriptor. LineSpeed and
 * LineFlags open the port again to read the line settings the code under test set on it. Kill,
 * which the destructor also calls, closes the board end and stops socat.
 */
#include "PseudoTerminalPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dedavi::tools::test {

PseudoTerminalPair::PseudoTerminalPair() = default;

PseudoTerminalPair::~PseudoTerminalPair() { Kill(); }

bool PseudoTerminalPair::Start() {
  const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
  if (socat.isEmpty()) {
    // Why holds the reason for a failed Start, for the test to report.
    Why = QStringLiteral("socat is not installed (scripts/install-deps.sh installs it)");
    return false;
  }
  const QString end = QStringLiteral("pty,raw,echo=0,link=%1");
  // Both ends are raw with echo off, so bytes pass unchanged, and the links give both ends fixed
  // paths.
  Socat.start(socat, {end.arg(PortName()), end.arg(Dir.filePath(QStringLiteral("board")))});
  // socat makes the links some time after it starts, so this polls for both of them for up to 5 s.
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() &&
         !(QFileInfo::exists(PortName()) && QFileInfo::exists(Dir.filePath(QStringLiteral("board"))))) {
    QThread::msleep(20);
  }
  // Only the port link decides failure here; a missing board link shows up as a failed open below.
  if (!QFileInfo::exists(PortName())) {
    Why = QStringLiteral("socat made no pseudo-terminals: ") + QString::fromLocal8Bit(Socat.readAllStandardError());
    return false;
  }
  // O_NONBLOCK lets Read poll without hanging; O_NOCTTY keeps the terminal from becoming the
  // controlling terminal.
  Board = ::open(Dir.filePath(QStringLiteral("board")).toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (Board < 0) Why = QStringLiteral("cannot open the board's end");
  return Board >= 0;
}

bool PseudoTerminalPair::Write(const QByteArray& bytes) {
  // A short write counts as failure, and every write fails before a successful Start.
  return Board >= 0 && ::write(Board, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
}

QByteArray PseudoTerminalPair::Read(int count, int ms) {
  QByteArray got;
  QDeadlineTimer deadline(ms);
  // Returns whatever arrived by the deadline: fewer bytes than count on a timeout, and possibly
  // more, since each read takes up to 256 bytes.
  while (Board >= 0 && got.size() < count && !deadline.hasExpired()) {
    char buffer[256];
    const ssize_t n = ::read(Board, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<qsizetype>(n));
    } else {
      // Events are processed while waiting, so code in this thread that writes through Qt can run.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
  }
  return got;
}

namespace {

// The settings belong to the terminal, not to a descriptor: any open of it reads them.
bool ReadSettings(const QString& name, termios2& t) {
  const int fd = ::open(name.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  // TCGETS2 reports the output speed as a plain number in c_ospeed, not as a Bxxx constant.
  const bool ok = ::ioctl(fd, TCGETS2, &t) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

unsigned PseudoTerminalPair::LineSpeed() const {
  termios2 t{};
  // Gives 0 when the port cannot be opened or read.
  return ReadSettings(PortName(), t) ? t.c_ospeed : 0;
}

std::pair<unsigned, unsigned> PseudoTerminalPair::LineFlags() const {
  termios2 t{};
  // Gives zero for both flags when the settings cannot be read.
  if (!ReadSettings(PortName(), t)) return {0, 0};
  return {t.c_cflag, t.c_iflag};
}

void PseudoTerminalPair::Kill() {
  if (Board >= 0) {
    ::close(Board);
    Board = -1;
  }
  // socat is killed, not asked to quit, and waited for for up to 3 s.
  if (Socat.state() != QProcess::NotRunning) {
    Socat.kill();
    Socat.waitForFinished(3000);
  }
}

}  // namespace dedavi::tools::test
