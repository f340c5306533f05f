/*
 * Converts a 32-bit raw value to and from the text of five representations: decimal, hex, binary,
 * device float and character. EditDialogText makes the text, and ParseEditDialogInput returns
 * either a 64-bit value or an error message. The dialog reads the watch through the debugger at
 * the watch's present address. It shows the value in the ticked representation and redraws it when
 * the choice changes. On OK it parses, stores the representation and signedness in the watch and
 * writes the value back. A structured watch (TypeInfo set) is never written; only its
 * representation and signedness change, together with those of its parts.
 */
#include "ide/EditWatchDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "compiler/FloatFormat.h"
#include "debug/AbstractDebugger.h"
#include "debug/WatchClass.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

namespace {

// Sizes round down to 1, 2 or 4 bytes: 3 gives 2, 8 gives 4, and 0 or less gives 1.
int DialogSize(int size) { return size >= 4 ? 4 : size >= 2 ? 2 : 1; }

// Thirty-two digits from bit 31 down, with a space after each group of four; the final space is
// removed when the value is zero.
std::string Binary32(uint32_t value) {
  std::string text;
  for (int bit = 31; bit >= 0; --bit) {
    text += ((value >> bit) & 1) ? '1' : '0';
    if (bit % 4 == 0) text += ' ';
  }
  if (value == 0) text.pop_back();
  return text;
}

uint32_t DeviceFloatBits(double d) {
  // Byte 0 is the lowest byte of the result, the order EditDialogText's float case reads back.
  const TFloatBytes b = EncodeDeviceFloat(d);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

// strtod follows the locale; the dialog always reads "." as the decimal separator.
bool ReadCDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> out;
  // The whole text must be read: "1.5" passes, while "1.5x" fails.
  return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

bool ReadDigits(const std::string& digits, int base, uint64_t& out) {
  // At most 64 binary or 16 hex digits, so the result fits 64 bits.
  if (digits.empty() || digits.size() > (base == 2 ? 64u : 16u)) return false;
  out = 0;
  for (char c : digits) {
    const int lower = std::tolower(static_cast<unsigned char>(c));
    // A character that is no hex digit gets 99, which every base rejects.
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : 99;
    if (d >= base) return false;
    out = out * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return true;
}

}  // namespace

std::string EditDialogText(uint32_t value, int size, int32_t representation) {
  char buf[64];
  switch (representation) {
    case wrDecimal:
      // Only a 4-byte value with bit 31 set shows a minus sign (0xFFFFFFFF gives "-1"); smaller
      // sizes always show unsigned.
      if (DialogSize(size) == 4 && (value & 0x80000000u)) return std::to_string(static_cast<int32_t>(value));
      return std::to_string(value);
    case wrHex:
      // Two groups of four hex digits: 0x12AB gives "0000 12AB".
      std::snprintf(buf, sizeof buf, "%04X %04X", value >> 16, value & 0xFFFF);
      return buf;
    case wrBinary: return Binary32(value);
    case wrFloat: {
      // Low byte first, matching DeviceFloatBits.
      const TFloatBytes b{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
      std::snprintf(buf, sizeof buf, "%.7e", DecodeDeviceFloat(b));
      // The C library writes the locale's separator; the dialog reads ".".
      for (char* p = buf; *p; ++p)
        if (*p == ',') *p = '.';
      return buf;
    }
    // Character: the low byte as one character.
    default: return std::string(1, static_cast<char>(value & 0xFF));
  }
}

TParsedValue ParseEditDialogInput(const std::string& typed, int32_t representation, bool isSigned) {
  std::string text;
  // Spaces and tabs are dropped, so the dialog's own "0000 12AB" or grouped binary text reads
  // back.
  for (char c : typed)
    if (c != ' ' && c != '\t') text += c;
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // These three words are checked before the representation and are accepted in every one of them.
  if (lower == "nan") return uint64_t{0};
  if (lower == "inf") return uint64_t{2147483647};
  if (lower == "-inf") return static_cast<uint64_t>(-1);
  uint64_t value = 0;
  switch (representation) {
    case wrDecimal: {
      if (text.empty()) return typed + " is not a valid decimal number.";
      char* end = nullptr;
      errno = 0;
      const long long v = std::strtoll(text.c_str(), &end, 10);
      // Signed input must fit int32. Unsigned input takes any long long, so "-5" is accepted and
      // wraps to a large 64-bit value.
      const bool fits = !isSigned || (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max());
      if (*end != '\0' || errno == ERANGE || !fits) return typed + " is not a valid decimal number.";
      return static_cast<uint64_t>(v);
    }
    case wrHex: {
      std::string digits = text;
      // A leading "$" or "0x" is removed before the digits are read.
      if (!digits.empty() && digits[0] == '$') digits.erase(0, 1);
      else if (lower.rfind("0x", 0) == 0) digits.erase(0, 2);
      if (!ReadDigits(digits, 16, value)) return typed + " is not a valid hexadecimal number.";
      return value;
    }
    case wrBinary: {
      // An optional "0b" prefix; the rest must be binary digits.
      std::string digits = lower.rfind("0b", 0) == 0 ? text.substr(2) : text;
      if (!ReadDigits(digits, 2, value)) return typed + " is not a valid binary number.";
      return value;
    }
    case wrFloat: {
      double d = 0;
      if (!ReadCDouble(text, d)) return typed + " is not a valid floating point number.";
      return uint64_t{DeviceFloatBits(d)};
    }
    default:
      // Character: the first typed byte, unstripped; empty text gives 0.
      return uint64_t{typed.empty() ? 0u : static_cast<unsigned char>(typed[0])};
  }
}

EditWatchDialog::EditWatchDialog(IUserPrompt& prompt, TAbstractDebuger& debugger, TWatchClass& watch,
                                 std::vector<TWatchClass*> parts, QWidget* parent)
    : QDialog(parent), Prompt(prompt), Debugger(debugger), Watch(watch), Parts(std::move(parts)) {
  setObjectName(QStringLiteral("frmEditWatch"));
  setWindowTitle(QStringLiteral("Edit Value: ") + QString::fromStdString(watch.Name));
  auto* layout = new QVBoxLayout(this);
  Value = new QLineEdit(this);
  Value->setObjectName(QStringLiteral("edValue"));
  layout->addWidget(Value);
  auto* group = new QGroupBox(this);
  auto* row = new QHBoxLayout(group);
  Kinds = new QButtonGroup(this);
  const char* names[] = {"Dec", "Hex", "Bin", "Float", "Char"};
  // The button ids are the representation values, and names is indexed by them, so the five names
  // follow the order from wrDecimal to wrChar.
  for (int r = wrDecimal; r <= wrChar; ++r) {
    auto* b = new QRadioButton(QString::fromLatin1(names[r]), group);
    b->setObjectName(QStringLiteral("rb") + QString::fromLatin1(names[r]));
    Kinds->addButton(b, r);
    row->addWidget(b);
  }
  layout->addWidget(group);
  Signed = new QCheckBox(QStringLiteral("Signed"), this);
  Signed->setObjectName(QStringLiteral("cbSigned"));
  Signed->setChecked(watch.Signed);
  layout->addWidget(Signed);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);

  // A representation outside the five shows as hex.
  const int shown = watch.Representation >= wrDecimal && watch.Representation <= wrChar ? watch.Representation : wrHex;
  Kinds->button(shown)->setChecked(true);
  connect(Kinds, &QButtonGroup::idClicked, this, [this](int id) {
    // Choosing Float also ticks Signed before the value is redrawn.
    if (id == wrFloat) Signed->setChecked(true);
    ShowValue();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowValue();
  Value->selectAll();
  Value->setFocus();
}

int EditWatchDialog::Representation() const { return Kinds->checkedId(); }

void EditWatchDialog::SetRepresentation(int representation) {
  // click() rather than setChecked, so the idClicked handler runs and the value is redrawn.
  if (QAbstractButton* b = Kinds->button(representation)) b->click();
}

void EditWatchDialog::ShowValue() {
  // A structured watch has no single value: it shows "{...}" and can't be typed into.
  if (Watch.TypeInfo) {
    Value->setText(QStringLiteral("{...}"));
    Value->setReadOnly(true);
    return;
  }
  const std::optional<uint32_t> address = WatchAddressNow(Debugger, Watch);
  if (!address || IsRestrictedAddress(Debugger, *address)) {
    // Nothing can be read: each representation's neutral text.
    const char* neutral[] = {"0", "0000 0000", "0000 0000 0000 0000", "0.0", "?"};
    // The neutral texts are indexed by the representation id, in button order.
    Value->setText(QString::fromLatin1(neutral[Representation()]));
    return;
  }
  // A copy with the rounded size reads 1, 2 or 4 bytes and leaves the watch's own size unchanged.
  TWatchClass wide = Watch;
  wide.Size = DialogSize(Watch.Size);
  const uint32_t value = ReadWatchValue(Debugger, wide, *address);
  Value->setText(QString::fromStdString(EditDialogText(value, wide.Size, Representation())));
}

bool EditWatchDialog::Apply() {
  const int representation = Representation();
  const bool isSigned = Signed->isChecked();
  if (Watch.TypeInfo) {
    Watch.Representation = representation;
    Watch.Signed = isSigned;
    // Parts get the same representation and signedness as the structured watch.
    for (TWatchClass* part : Parts) {
      part->Representation = representation;
      part->Signed = isSigned;
    }
    return true;
  }
  const TParsedValue parsed = ParseEditDialogInput(Value->text().toStdString(), representation, isSigned);
  if (const std::string* error = std::get_if<std::string>(&parsed)) {
    Prompt.ShowMessage(TPromptIcon::Error, *error);
    Value->setFocus();
    return false;
  }
  Watch.Representation = representation;
  Watch.Signed = isSigned;
  const std::optional<uint32_t> address = WatchAddressNow(Debugger, Watch);
  // Without a readable address the new representation is kept, nothing is written, and the dialog
  // still closes.
  if (!address || IsRestrictedAddress(Debugger, *address)) return true;
  // A character goes to the low byte and clears the rest of a wider variable.
  WriteWatchValue(Debugger, Watch, *address, std::get<uint64_t>(parsed));
  emit valueWritten();
  return true;
}

}  // namespace dedavi::ide
