/*
 * Turns the device's configuration lines into a checklist of headers and options, checks options
 * from project flags, names, defaults or a build type, and folds the checked ones into one word
 * per header. The Entries list is the only state: the check methods edit it, and ComputeValues and
 * WatchdogHint read it. ConfigOptionsForProject runs Rebuild, then CheckFlags, then
 * ApplyBuildType, so the build type's debug options override what the flags checked.
 */
#include "project/ConfigOptions.h"

#include <algorithm>

#include "project/IniFile.h"
#include "project/TextUtil.h"

namespace dedavi {

void TConfigOptionList::Rebuild(const std::vector<std::string>& lines) {
  Entries.clear();
  for (const std::string& line : lines) {
    TConfigOption o;
    // An empty line is also a header, which gives a word with an empty name and address 0.
    o.IsHeader = line.empty() || line[0] != '\t';
    o.Text = Trim(line);  // also drops a CR left from a CR LF source
    Entries.push_back(std::move(o));
  }
}

bool TConfigOptionList::SetChecked(size_t index, bool checked) {
  if (index >= Entries.size() || Entries[index].IsHeader) return false;
  Entries[index].Checked = checked;
  return true;
}

// Only adds checks, so earlier checks stay. Matching is by prefix: flag "_HS_OSC" checks "_HS_OSC
// = $3FFE".
void TConfigOptionList::CheckFlags(const std::vector<std::string>& flags) {
  for (TConfigOption& o : Entries) {
    if (o.IsHeader) continue;
    // An empty flag would match every option; it stands for nothing.
    for (const std::string& f : flags) {
      if (!f.empty() && o.Text.starts_with(f)) {
        o.Checked = true;
        break;
      }
    }
  }
}

void TConfigOptionList::CheckExactly(const std::vector<std::string>& texts) {
  ClearAll();
  for (TConfigOption& o : Entries)
    if (!o.IsHeader && std::find(texts.begin(), texts.end(), o.Text) != texts.end()) o.Checked = true;
}

std::string ConfigLineName(const std::string& text) { return Trim(std::string_view(text).substr(0, text.find('='))); }

std::vector<std::string> TConfigOptionList::CheckByName(const std::vector<std::string>& names) {
  std::vector<std::string> unknown;
  for (const std::string& name : names) {
    bool found = false;
    for (TConfigOption& o : Entries) {
      if (o.IsHeader || !SameText(ConfigLineName(o.Text), Trim(name))) continue;
      o.Checked = true;
      found = true;
    }
    if (!found) unknown.push_back(name);
  }
  return unknown;
}

std::vector<std::string> TConfigOptionList::OptionNames() const {
  std::vector<std::string> out;
  for (const TConfigOption& o : Entries)
    if (!o.IsHeader) out.push_back(ConfigLineName(o.Text));
  return out;
}

std::vector<std::string> TConfigOptionList::CheckedOptions() const {
  std::vector<std::string> out;
  for (const TConfigOption& o : Entries)
    if (o.Checked) out.push_back(o.Text);
  return out;
}

// Sets the state of every option, so options that match no default are unchecked. Matching is by
// lower-case substring, so "_hs_" checks "_HS_OSC".
void TConfigOptionList::CheckDefaults() {
  static const char* const kDefaults[] = {"_hs_", "_lvp_off", "_wdt_off", "_wdten_off", "_enhcpu_off", "_xinst_off"};
  for (TConfigOption& o : Entries) {
    if (o.IsHeader) continue;
    std::string lower = LowerCase(o.Text);
    o.Checked = std::any_of(std::begin(kDefaults), std::end(kDefaults),
                            [&](const char* d) { return lower.find(d) != std::string::npos; });
  }
}

void TConfigOptionList::ClearAll() {
  for (TConfigOption& o : Entries) o.Checked = false;
}

// ParseInteger takes "$" as the hexadecimal prefix and needs the rest of the line to be the
// number, so "_HS_OSC = $3FFE" gives 0x3FFE. Negative values down to INT32_MIN wrap to their
// 32-bit pattern.
bool ParseConfigNumber(const std::string& line, uint32_t& value) {
  size_t dollar = line.find('$');
  if (dollar == std::string::npos) return false;
  int64_t v;
  if (!ParseInteger(std::string_view(line).substr(dollar), v)) return false;
  if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// Each header starts a word at 0xFFFFFFFF, and each checked option below it ANDs in its mask: with
// "$3FFE" and "$3FFB" checked, the word is 0x3FFA. A header number that cannot be read leaves
// Address at 0, and options before the first header are skipped.
TConfigValues TConfigOptionList::ComputeValues() const {
  TConfigValues values;
  for (const TConfigOption& o : Entries) {
    if (o.IsHeader) {
      TConfigValue v;
      v.Name = Trim(std::string_view(o.Text).substr(0, o.Text.find('=')));
      uint32_t address = 0;
      if (ParseConfigNumber(o.Text, address)) v.Address = static_cast<int32_t>(address);
      values.push_back(std::move(v));
    } else if (o.Checked && !values.empty()) {
      uint32_t mask;
      if (ParseConfigNumber(o.Text, mask)) values.back().Value &= mask;
    }
  }
  return values;
}

namespace {
bool IsWatchdogOption(const std::string& name) { return StartsWithText(name, "_WDT"); }
// "_WDT_OFF", "_WDTE_OFF", "_WDTEN_OFF", "_WDT_OFF_2H": the directive's off setting.
bool IsWatchdogOff(const std::string& name) {
  if (!IsWatchdogOption(name)) return false;
  const std::string upper = UpperCase(name);
  const size_t off = upper.find("_OFF");
  // "_OFF" must begin at the name's second underscore and either end the name or be followed by
  // another "_". "_WDT_OFF", "_WDTEN_OFF" and "_WDT_OFF_2H" pass this test.
  return off != std::string::npos && upper.find('_', 1) == off && (off + 4 == upper.size() || upper[off + 4] == '_');
}
}  // namespace

// Only the first watchdog-off option with a readable number decides the result. The hint appears
// when the computed word still has a bit set that this option would clear.
std::string WatchdogHint(const TConfigOptionList& options) {
  for (const TConfigOption& o : options.Options())
    if (!o.IsHeader && o.Checked && IsWatchdogOption(ConfigLineName(o.Text))) return "";  // the user's choice
  const TConfigValues values = options.ComputeValues();
  // Counts the headers seen so far, so it indexes values, which holds one record per header in the
  // same order.
  int word = -1;
  for (const TConfigOption& o : options.Options()) {
    if (o.IsHeader) {
      ++word;
      continue;
    }
    const std::string name = ConfigLineName(o.Text);
    uint32_t off = 0;
    if (word < 0 || !IsWatchdogOff(name) || !ParseConfigNumber(o.Text, off)) continue;
    // The bits the off setting clears, within the width of the word ($3FFB: 14 bits).
    uint32_t width = 1;
    while (width <= off && width < 0x80000000u) width <<= 1;
    // width is the smallest power of two above off, so $3FFB gives $4000 and cleared = ~$3FFB &
    // $3FFF = $0004. There is no hint when bit $0004 of the word is already 0.
    const uint32_t cleared = ~off & (width - 1);
    if ((values[static_cast<size_t>(word)].Value & cleared) == 0) return "";
    return "Watchdog timer left on: a program that does not clear it (CLRWDT) is reset after about 18 ms; "
           "the configuration option " + name + " turns it off.";
  }
  return "";
}

namespace {
void AddFlag(std::vector<std::string>& flags, const std::string& text) {
  if (std::find(flags.begin(), flags.end(), text) == flags.end()) flags.push_back(text);
}
void RemoveFlag(std::vector<std::string>& flags, const std::string& text) { std::erase(flags, text); }
bool IsDebugSwitch(const std::string& text) { return text.starts_with("_DEBUG_ON") || text.starts_with("_BKBUG_ON"); }
}  // namespace

// ICD debug checks and stores every debug switch, and forces the ICPRT options off without storing
// them. Any other build type unchecks the first debug-switch option in list order and drops it
// from DeviceFlags. DeviceFlags may change even when BuildType does not.
bool ApplyBuildType(TProjectInfo& project, TConfigOptionList& options, int32_t buildType) {
  if (buildType != project.BuildType) {
    project.BuildType = buildType;
    project.Modified = true;
  }
  const std::vector<TConfigOption>& entries = options.Options();
  if (buildType == btIcdDebug) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string text = entries[i].Text;
      if (entries[i].IsHeader) continue;
      if (IsDebugSwitch(text)) {
        options.SetChecked(i, true);
        AddFlag(project.DeviceFlags, text);
      } else if (text.starts_with("_ICPRT_OFF")) {
        // Checked for this session's configuration words, yet not stored: the next ICD build
        // type applied after opening checks it again.
        options.SetChecked(i, true);
        RemoveFlag(project.DeviceFlags, text);
      } else if (text.starts_with("_ICPRT_ON")) {
        options.SetChecked(i, false);
        RemoveFlag(project.DeviceFlags, text);
      }
    }
    return true;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].IsHeader && IsDebugSwitch(entries[i].Text)) {
      const std::string text = entries[i].Text;
      options.SetChecked(i, false);
      RemoveFlag(project.DeviceFlags, text);
      break;
    }
  }
  return false;
}

TConfigOptionList ConfigOptionsForProject(TProjectInfo& project, const std::vector<std::string>& lines) {
  TConfigOptionList options;
  options.Rebuild(lines);
  options.CheckFlags(project.DeviceFlags);
  // Applying the stored type again re-checks _ICPRT_OFF on each opening, because DeviceFlags never
  // keeps that option.
  ApplyBuildType(project, options, project.BuildType);
  return options;
}

TConfigValues ConfigValuesForProject(TProjectInfo& project, const std::vector<std::string>& lines) {
  return ConfigOptionsForProject(project, lines).ComputeValues();
}

}  // namespace dedavi
