#pragma once
// The editor's Comment and Uncomment commands as text transformations, so the rules can be
// tested without an editor. Style 0 marks lines with "//", style 1 wraps a selection in "/* */".

#include <QString>

#include <optional>

namespace dedavi::ide {

enum TCommentStyle : int { csSingleLine = 0, csBlock = 1 };

// Without a selection: the caret line gets "//" in front.
QString CommentLine(const QString& line);
// With a selection.
QString CommentSelection(const QString& selection, TCommentStyle style);

// Without a selection: the line trimmed, its first "//" removed; nothing when it is no comment.
std::optional<QString> UncommentLine(const QString& line);
// With a selection; nothing when a block selection is not one comment.
std::optional<QString> UncommentSelection(const QString& selection, TCommentStyle style);

}  // namespace dedavi::ide
