#include "ide/CommentCommands.h"

#include <QRegularExpression>
#include <QStringList>

namespace dedavi::ide {
namespace {

// Lines with their own breaks kept, so CR LF and LF survive as they were.
QStringList SplitKeepingBreaks(const QString& text) {
  QStringList parts;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A lone CR also ends a line, but a CR directly before an LF does not; that line ends at the
    // LF. For example, "a\r\nb\rc" splits into "a\r\n", "b\r" and "c".
    if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
      parts.append(text.mid(start, i + 1 - start));
      start = i + 1;
    }
  }
  // Text after the last break becomes the final part. An empty string gives an empty list, and a
  // trailing break adds no empty part.
  if (start < text.size()) parts.append(text.mid(start));
  return parts;
}

// Walks back from the end over spaces and tabs, and over CR and LF only when breaksToo is set.
QString TrimTrailing(const QString& text, bool breaksToo) {
  qsizetype end = text.size();
  while (end > 0) {
    QChar c = text[end - 1];
    bool blank = c == u' ' || c == u'\t';
    bool lineBreak = c == u'\r' || c == u'\n';
    if (!(blank || (breaksToo && lineBreak))) break;
    --end;
  }
  return text.left(end);
}

}  // namespace

QString CommentLine(const QString& line) { return QStringLiteral("//") + line; }

QString CommentSelection(const QString& selection, TCommentStyle style) {
  if (style == csBlock) return QStringLiteral("/*") + selection + QStringLiteral("*/");
  QString out;
  // Every piece gets "//", blank lines included, and indentation stays after the marker. "a\nb\n"
  // becomes "//a\n//b\n", and the trim below turns it into "//a\n//b".
  for (const QString& line : SplitKeepingBreaks(selection)) out += QStringLiteral("//") + line;
  return TrimTrailing(out, true);
}

std::optional<QString> UncommentLine(const QString& line) {
  // Trimming drops the line's indentation and trailing blanks, and the result keeps neither.
  QString trimmed = line.trimmed();
  if (!trimmed.startsWith(QStringLiteral("//"))) return std::nullopt;
  return trimmed.mid(2);
}

std::optional<QString> UncommentSelection(const QString& selection, TCommentStyle style) {
  if (style == csBlock) {
    QString trimmed = selection.trimmed();
    if (trimmed.size() < 5 || !trimmed.startsWith(QStringLiteral("/*")) || !trimmed.endsWith(QStringLiteral("*/")))
      return std::nullopt;
    qsizetype open = selection.indexOf(QStringLiteral("/*"));
    qsizetype close = selection.lastIndexOf(QStringLiteral("*/"));
    return selection.left(open) + selection.mid(open + 2, close - open - 2) + selection.mid(close + 2);
  }
  QString out;
  for (const QString& line : SplitKeepingBreaks(selection)) {
    qsizetype first = 0;
    while (first < line.size() && (line[first] == u' ' || line[first] == u'\t')) ++first;
    if (line.mid(first, 2) == QStringLiteral("//")) {
      out += line.left(first) + line.mid(first + 2);
    } else {
      out += line;
    }
  }
  // Trailing blanks are cut here, but breaks stay, unlike in CommentSelection.
  return TrimTrailing(out, false);
}

}  // namespace dedavi::ide
