#pragma once
// The preferences' colour page: the scheme list with "&New Scheme" and "&Delete", the
// attributes of the chosen scheme with their colours and font flags, and a preview editor.

#include <QWidget>

#include <functional>

#include "ide/ColorScheme.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::ide {

class CodeEditor;

class ColorSchemePage : public QWidget {
  Q_OBJECT

 public:
  ColorSchemePage(const QString& schemeName, IUserPrompt& prompt, QWidget* parent = nullptr);

  void NewScheme();
  void DeleteScheme();
  // Loads the named scheme into the attributes and the preview (a broken file gives a message).
  void ChooseScheme(const QString& name);
  void ChooseAttribute(const QString& name);
  // Writes the edited scheme to its file; true when there is none chosen or it was written.
  bool SaveScheme() const;

  QString SchemeName() const;
  const ColorScheme& Scheme() const { return Edited; }
  QComboBox* SchemeBox() const { return Schemes; }
  QListWidget* AttributeList() const { return Attributes; }
  QPushButton* ForegroundButton() const { return Foreground; }
  QPushButton* BackgroundButton() const { return Background; }
  QCheckBox* FlagBox(int index) const { return Flags[index]; }  // bold, italic, underline, strikeout
  CodeEditor* Preview() const { return PreviewEditor; }

  // Asks for a colour (a colour dialog; tests answer in its place).
  std::function<QColor(const QColor&)> ChooseColor;

 private:
  TSchemeAttribute* Current();
  void ShowAttribute();
  void AttributeEdited();

  IUserPrompt& Prompt;
  ColorScheme Edited;
  QComboBox* Schemes;
  QListWidget* Attributes;
  QPushButton* Foreground;
  QPushButton* Background;
  QCheckBox* Flags[4];
  CodeEditor* PreviewEditor;
  bool Showing = false;
};

}  // namespace dedavi::ide
