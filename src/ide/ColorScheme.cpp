/*
 * Holds the editor's colour-scheme attributes and moves them to and from ".col" INI files. Free
 * helpers list, locate, name and protect schemes. The constructor sets the default attributes.
 * Load overlays a file onto whatever the object already holds, and refuses files without the
 * "Scheme" section that Save writes. Attributes are matched by name without case, and each one's
 * section in the file bears its name.
 */
#include "ide/ColorScheme.h"

#include <QDir>

#include <algorithm>

#include "project/IniFile.h"
#include "project/ProgramFolder.h"

namespace dedavi::ide {
namespace {

constexpr const char* kHeader = "Scheme";

TSchemeAttribute Attribute(const char* name, QColor fore, QColor back, bool bold = false, bool italic = false) {
  // Underline and strikeout start off for every default attribute.
  return {QString::fromLatin1(name), fore, back, bold, italic, false, false};
}

QColor ReadColor(const TIniFile& ini, const std::string& section, const char* key, const QColor& def) {
  // An empty or unparsable value gives an invalid QColor, so the current colour is kept.
  QColor c(QString::fromStdString(ini.ReadString(section, key)));
  return c.isValid() ? c : def;
}

}  // namespace

ColorScheme::ColorScheme() {
  const QColor paper(0xFF, 0xFF, 0xFF);
  Attributes = {
      Attribute("Default", Qt::black, paper),
      Attribute("Comment", QColor(0x00, 0x80, 0x00), paper, false, true),
      Attribute("Keyword", QColor(0x00, 0x00, 0x80), paper, true),
      Attribute("Number", QColor(0x80, 0x00, 0x80), paper),
      Attribute("String", QColor(0x00, 0x00, 0xFF), paper),
      Attribute("Character", QColor(0x00, 0x00, 0xFF), paper),
      Attribute("Preprocessor", QColor(0x80, 0x00, 0x00), paper),
      Attribute("Operator", Qt::black, paper),
      Attribute("Identifier", Qt::black, paper),
      Attribute("Caret Line", Qt::black, QColor(0xF4, 0xF8, 0xFF)),
      Attribute("Selection", Qt::white, QColor(0x33, 0x66, 0xCC)),
      Attribute("Gutter", QColor(0x70, 0x70, 0x70), QColor(0xF0, 0xF0, 0xF0)),
      Attribute("Matched Brace", Qt::black, QColor(0xC0, 0xE0, 0xFF)),
  };
}

TSchemeAttribute* ColorScheme::Find(const QString& name) {
  for (TSchemeAttribute& a : Attributes)
    if (a.Name.compare(name, Qt::CaseInsensitive) == 0) return &a;
  return nullptr;
}

const TSchemeAttribute* ColorScheme::Find(const QString& name) const {
  // The const overload reuses the mutable search and hands the result back as a pointer to const.
  return const_cast<ColorScheme*>(this)->Find(name);
}

bool ColorScheme::Load(const std::string& path, std::string& problem) {
  TIniFile ini(path);
  if (!ini.Load()) {
    problem = "Cannot read the colour scheme \"" + path + "\".";
    return false;
  }
  // Without the header section the attributes are left untouched, before any value is read.
  if (!ini.SectionExists(kHeader)) {
    problem = "\"" + path + "\" is not a colour scheme; the default colours are used.";
    return false;
  }
  // Only attributes the object already has are read. Sections with other names are ignored, and
  // missing sections or keys keep the current values, so a fresh ColorScheme keeps its defaults
  // wherever the file has gaps.
  for (TSchemeAttribute& a : Attributes) {
    std::string section = a.Name.toStdString();
    if (!ini.SectionExists(section)) continue;
    a.Foreground = ReadColor(ini, section, "Foreground", a.Foreground);
    a.Background = ReadColor(ini, section, "Background", a.Background);
    a.Bold = ini.ReadBool(section, "Bold", a.Bold);
    a.Italic = ini.ReadBool(section, "Italic", a.Italic);
    a.Underline = ini.ReadBool(section, "Underline", a.Underline);
    a.StrikeOut = ini.ReadBool(section, "StrikeOut", a.StrikeOut);
  }
  return true;
}

bool ColorScheme::Save(const std::string& path) const {
  TIniFile ini(path);
  // This writes the header section that Load's check looks for; only the section's presence is
  // tested there.
  ini.WriteInteger(kHeader, "Version", 1);
  for (const TSchemeAttribute& a : Attributes) {
    std::string section = a.Name.toStdString();
    // QColor::name() writes "#rrggbb", which ReadColor parses back; any alpha is not kept.
    ini.WriteString(section, "Foreground", a.Foreground.name().toStdString());
    ini.WriteString(section, "Background", a.Background.name().toStdString());
    ini.WriteBool(section, "Bold", a.Bold);
    ini.WriteBool(section, "Italic", a.Italic);
    ini.WriteBool(section, "Underline", a.Underline);
    ini.WriteBool(section, "StrikeOut", a.StrikeOut);
  }
  return ini.Save();
}

QStringList SchemeNames() {
  QStringList names;
  // The program folder is listed first, then the user's. A user copy of a built-in scheme adds no
  // second entry, because names are deduplicated without case.
  for (const std::string& folder : {ProgramFolder(), UserFolder()}) {
    for (const QFileInfo& f : QDir(QString::fromStdString(folder)).entryInfoList({QStringLiteral("*.col")}, QDir::Files)) {
      QString name = f.completeBaseName();
      if (!names.contains(name, Qt::CaseInsensitive)) names << name;
    }
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

std::string SchemeFileForReading(const QString& name) { return SettingsFileForReading(name.toStdString() + ".col"); }

std::string SchemeFileForWriting(const QString& name) { return SettingsFileForWriting(name.toStdString() + ".col"); }

bool IsBuiltInScheme(const QString& name) {
  return name.compare(QStringLiteral("TavraDream"), Qt::CaseInsensitive) == 0 ||
         name.compare(QStringLiteral("zedar"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> NextSchemeName(const QStringList& taken) {
  // Names are compared without case, so "newscheme1" among taken also skips n = 1. When 1 to 99
  // are all taken, nothing is returned.
  for (int n = 1; n <= 99; ++n) {
    QString name = QStringLiteral("NewScheme%1").arg(n);
    if (!taken.contains(name, Qt::CaseInsensitive)) return name;
  }
  return std::nullopt;
}

}  // namespace dedavi::ide
