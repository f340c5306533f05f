#pragma once
// TSynCppSyn: the C scanner shared by the compiler and the editor's colouring.
//
// Give it a text with SetText (a whole file, or one editor line after SetRange with the range
// the previous line ended in), then call Next() until GetTokenKind() is tkEnd. The range
// (an open comment or assembler block) is the only state carried from line to line.

#include <cstdint>
#include <string>
#include <string_view>

namespace dedavi {

enum TTokenKind : uint8_t {
  tkAsm = 0,          // text inside an assembler block
  tkComment = 1,
  tkPreprocessor = 2, // a whole line beginning with "#"
  tkIdentifier = 3,
  tkKeyword = 4,
  tkEnd = 5,          // end of the text (empty token)
  tkNumber = 6,       // decimal
  tkSpace = 7,        // a run of blanks, or one line break
  tkString = 8,
  tkSymbol = 9,
  tkUnknown = 10,
  tkChar = 11,
  tkFloat = 12,
  tkHex = 13,
  tkOctal = 14,
  tkBinary = 15,
};

enum class TCppRange : uint8_t {
  Normal,
  Comment,   // inside /* */
  AsmStart,  // after asm, _asm or __asm: waiting for "{" or the assembler text
  AsmLine,   // assembler text without braces: ends at ";" or the line break
  AsmBlock,  // inside asm { }
};

// Whether a word is one of the reserved words (compared exactly).
bool IsCppKeyword(std::string_view word);

class TSynCppSyn {
 public:
  virtual ~TSynCppSyn() = default;

  // Starts scanning text from its beginning in the current range. The text is copied.
  void SetText(std::string text);
  void SetRange(TCppRange range) { Range = range; }
  TCppRange GetRange() const { return Range; }
  void ResetRange() { Range = TCppRange::Normal; }

  // Scans the next token.
  void Next();
  bool AtEnd() const { return Run >= Text.size(); }

  std::string_view GetToken() const { return std::string_view(Text).substr(TokenStart, Run - TokenStart); }
  size_t GetTokenPos() const { return TokenStart; }
  TTokenKind GetTokenKind() const { return Kind; }
  // Detail kept for the editor: the range the token was scanned in.
  TCppRange GetTokenRange() const { return TokenRange; }
  size_t RunPosition() const { return Run; }
  const std::string& WholeText() const { return Text; }
  // Changes with every SetText, so position caches know when to start over.
  uint32_t TextVersion() const { return Version; }

 private:
  char At(size_t i) const { return i < Text.size() ? Text[i] : '\0'; }
  bool AtLineStart(size_t i) const;
  void ScanNormal();
  void ScanComment();
  void ScanLineComment();
  void ScanPreprocessorLine();
  void ScanQuoted(char quote);
  void ScanNumber();
  void ScanIdentifier();
  void ScanSymbol();
  bool ScanBlankOrBreak();

  std::string Text;
  uint32_t Version = 0;
  size_t Run = 0;
  size_t TokenStart = 0;
  TTokenKind Kind = tkUnknown;
  TCppRange Range = TCppRange::Normal;
  TCppRange TokenRange = TCppRange::Normal;
};

}  // namespace dedavi
