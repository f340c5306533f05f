#pragma once
// A colour scheme of the editor: per kind of text (comment, keyword, ...) and per part of the
// editor (background, caret line, selection, gutter) a foreground and background colour and the
// font's bold, italic, underline and strikeout. Stored as "<name>.col", an INI file with one
// section per attribute; the built-in schemes live in the program folder, the user's own (and
// edited copies of the built-in ones) in the user's folder.

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace dedavi::ide {

struct TSchemeAttribute {
  QString Name;
  QColor Foreground;
  QColor Background;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
};

class ColorScheme {
 public:
  static constexpr const char* kDefaultName = "TavraDream";

  // The default attributes (the built-in light scheme).
  ColorScheme();

  std::vector<TSchemeAttribute> Attributes;
  TSchemeAttribute* Find(const QString& name);
  const TSchemeAttribute* Find(const QString& name) const;

  // Reads a ".col" file; attributes it lacks keep their defaults. False, with the reason, when
  // the file cannot be read or is not a scheme.
  bool Load(const std::string& path, std::string& problem);
  bool Save(const std::string& path) const;
};

// The schemes found in the program folder and the user's folder, by name, sorted.
QStringList SchemeNames();
// The file a scheme is read from: the user's copy when there is one, else the program folder's.
std::string SchemeFileForReading(const QString& name);
std::string SchemeFileForWriting(const QString& name);
// The schemes that come with the program and cannot be deleted (compared without case).
bool IsBuiltInScheme(const QString& name);
// "NewScheme" + n for the first n from 1 to 99 not yet among `taken`; none when all are.
std::optional<QString> NextSchemeName(const QStringList& taken);

}  // namespace dedavi::ide
