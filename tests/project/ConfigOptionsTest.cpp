/*
 * Tests TConfigOptionList, which turns device definition lines into register headers and the
 * options beneath them, tracks which options are checked, and ANDs the checked values per
 * register. The tests feed lines through Rebuild and check options by prefix, exact text or bare
 * name. They then read CheckedOptions, ComputeValues and WatchdogHint, and the effects of
 * ApplyBuildType and ConfigValuesForProject on a project's flags.
 */
#include "project/ConfigOptions.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

using Strings = std::vector<std::string>;

// A line starting with a tab is an option of the last header above it. Headers may have spaces
// around "=" and a trailing CR, which the stored text loses. "NOADDR" has no address and
// "_ODD=none" has no number.
const Strings kLines = {
    "\t_ORPHAN=$0000",  // before any header: belongs to no register
    "CONFIG1L=$300000", "\t_PLLDIV_1=$FFF8", "\t_DEBUG_ON=$FF7F", "\t_BKBUG_ON_1L=$FF7E",
    "CONFIG1H = $300001\r", "\t_HS_OSC_1H=$FFF2", "\t_XT_OSC_1H=$FFF1", "\t_WDT_OFF_1H=$FFFE", "\t_ODD=none",
    "\t_ICPRT_OFF_4L=$FFDF", "\t_ICPRT_ON_4L=$FFFF", "\t_LVP_OFF_4L=$FFFB", "\t_XINST_OFF=$FFBF",
    "NOADDR", "\t_CP_ON=$0",
};

TConfigOptionList Sample() {
  TConfigOptionList list;
  list.Rebuild(kLines);
  return list;
}

// Linear search by stored option text. A miss fails the test and falls back to index 0, so the
// caller still gets a valid index.
size_t IndexOf(const TConfigOptionList& list, const std::string& text) {
  for (size_t i = 0; i < list.Count(); ++i)
    if (list.Options()[i].Text == text) return i;
  ADD_FAILURE() << text;
  return 0;
}

TEST(ConfigOptions, EntriesAndCheckingRules) {
  TConfigOptionList list = Sample();
  ASSERT_EQ(list.Count(), kLines.size());
  EXPECT_FALSE(list.Options()[0].IsHeader);
  EXPECT_EQ(list.Options()[0].Text, "_ORPHAN=$0000");
  EXPECT_TRUE(list.Options()[1].IsHeader);
  EXPECT_EQ(list.Options()[5].Text, "CONFIG1H = $300001");
  EXPECT_FALSE(list.SetChecked(1, true));  // a header is no option
  EXPECT_FALSE(list.SetChecked(99, true));
  EXPECT_TRUE(list.CheckedOptions().empty());

  // A flag checks every option that begins with it; an empty flag checks nothing.
  list.CheckFlags({"_HS_OSC", "_WDT_OFF_1H=$FFFE", "", "_CONFIG1L"});
  EXPECT_EQ(list.CheckedOptions(), (Strings{"_HS_OSC_1H=$FFF2", "_WDT_OFF_1H=$FFFE"}));

  // CheckExactly replaces the earlier checks and counts only exact whole-text matches, so
  // "_HS_OSC" checks nothing.
  list.CheckExactly({"_PLLDIV_1=$FFF8", "_HS_OSC"});
  EXPECT_EQ(list.CheckedOptions(), Strings{"_PLLDIV_1=$FFF8"});

  // The defaults also replace the previous checks, since _PLLDIV_1 is no longer checked
  // afterwards. Results come back in list order.
  list.CheckDefaults();
  EXPECT_EQ(list.CheckedOptions(), (Strings{"_HS_OSC_1H=$FFF2", "_WDT_OFF_1H=$FFFE", "_LVP_OFF_4L=$FFFB",
                                            "_XINST_OFF=$FFBF"}));
  list.ClearAll();
  EXPECT_TRUE(list.CheckedOptions().empty());
}

// "--flags" names options as a C program would: without the value, in any case.
TEST(ConfigOptions, CheckByNameReportsNamesTheDeviceLacks) {
  TConfigOptionList list = Sample();
  EXPECT_EQ(list.CheckByName({"_hs_osc_1h", " _WDT_OFF_1H ", "_HS_OSC", "CONFIG1L", "_WDT_OFF_1H=$FFFE"}),
            (Strings{"_HS_OSC", "CONFIG1L", "_WDT_OFF_1H=$FFFE"}));  // no prefixes, headers or values
  EXPECT_EQ(list.CheckedOptions(), (Strings{"_HS_OSC_1H=$FFF2", "_WDT_OFF_1H=$FFFE"}));
  EXPECT_EQ(list.OptionNames().front(), "_ORPHAN");
  // Sixteen lines less the three headers CONFIG1L, CONFIG1H and NOADDR leave 13 option names, with
  // the orphan first.
  EXPECT_EQ(list.OptionNames().size(), kLines.size() - 3);
}

// The classic mid-range word and its watchdog bit 2 ($3FFB clears it).
TEST(ConfigOptions, WatchdogHintWhenTheWatchdogIsLeftOn) {
  const Strings mid = {"_CONFIG = $2007", "\t_HS_OSC = $3FFE", "\t_WDT_OFF = $3FFB", "\t_WDT_ON = $3FFF",
                       "\t_BOTH = $3FF3", "\t_PWRTE_ON = $3FF7"};
  const Strings twoBits = {"_CONFIG = $2007", "\t_WDTE_OFF = $3FE7", "\t_WDTE_SWDTEN = $3FEF",
                           "\t_WDTE_ON = $3FFF"};
  struct Case {
    const char* name;
    Strings lines;
    Strings checked;
    const char* hint;  // the option the hint names; "" for no hint
  } cases[] = {
      {"nothing checked", mid, {}, "_WDT_OFF"},
      {"other options only", mid, {"_HS_OSC", "_PWRTE_ON"}, "_WDT_OFF"},
      {"off", mid, {"_HS_OSC", "_WDT_OFF"}, ""},
      {"on by choice", mid, {"_WDT_ON"}, ""},
      {"another option clears the bit as well", mid, {"_BOTH"}, ""},
      {"a two-bit field", twoBits, {}, "_WDTE_OFF"},
      {"a two-bit field, off", twoBits, {"_WDTE_OFF"}, ""},
      {"no watchdog option", {"_CONFIG = $2007", "\t_HS_OSC = $3FFE"}, {}, ""},
      {"PIC18 byte", {"CONFIG2H = $300003", "\t_WDT_OFF_2H = $FE", "\t_WDT_ON_2H = $FF"}, {}, "_WDT_OFF_2H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TConfigOptionList list;
    list.Rebuild(c.lines);
    // Every name in these cases exists, so CheckByName reports nothing unmatched.
    EXPECT_TRUE(list.CheckByName(c.checked).empty());
    const std::string hint = WatchdogHint(list);
    if (*c.hint)
      EXPECT_NE(hint.find("option " + std::string(c.hint) + " turns it off"), std::string::npos) << hint;
    else
      EXPECT_EQ(hint, "");
  }
}

TEST(ConfigOptions, ValuesAreTheAndOfCheckedOptionsPerRegister) {
  TConfigOptionList list = Sample();
  // With nothing checked, each register holds all ones. NOADDR gets address 0 because its header
  // carries none.
  EXPECT_EQ(list.ComputeValues(), (TConfigValues{{"CONFIG1L", 0x300000, 0xFFFFFFFF},
                                                 {"CONFIG1H", 0x300001, 0xFFFFFFFF},
                                                 {"NOADDR", 0, 0xFFFFFFFF}}));
  for (const char* t : {"_ORPHAN=$0000", "_PLLDIV_1=$FFF8", "_HS_OSC_1H=$FFF2", "_WDT_OFF_1H=$FFFE", "_ODD=none",
                        "_CP_ON=$0"})
    list.SetChecked(IndexOf(list, t), true);
  // Worked values: CONFIG1L has only $FFF8. CONFIG1H is $FFF2 & $FFFE = $FFF2, and "_ODD=none"
  // adds nothing. NOADDR gets $0. The orphan line above any header touches no register.
  EXPECT_EQ(list.ComputeValues(), (TConfigValues{{"CONFIG1L", 0x300000, 0xFFF8},
                                                 {"CONFIG1H", 0x300001, 0xFFF2},
                                                 {"NOADDR", 0, 0}}));
}

TEST(ConfigOptions, ConfigNumbers) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {{"A=$3FFE", true, 0x3FFE}, {"A = $ff ", true, 0xFF}, {"A=$FFFFFFFF", true, 0xFFFFFFFF},
               {"A=$100000000", false, 0}, {"A=3FFE", false, 0}, {"A=$", false, 0}, {"A=$3F;x", false, 0}};
  // Only "$" followed by hex digits that fit in 32 bits is accepted. Trailing spaces are fine;
  // anything else after the number is not.
  for (const Case& c : cases) {
    uint32_t v = 7;
    EXPECT_EQ(ParseConfigNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ConfigOptions, BuildTypeSwitchesDebugOptions) {
  TConfigOptionList list = Sample();
  TProjectInfo p;
  p.DeviceFlags = {"_ICPRT_OFF_4L=$FFDF", "_ICPRT_ON_4L=$FFFF", "_HS_OSC_1H=$FFF2"};
  list.CheckFlags(p.DeviceFlags);
  EXPECT_TRUE(ApplyBuildType(p, list, btIcdDebug));
  EXPECT_EQ(p.BuildType, btIcdDebug);
  EXPECT_TRUE(p.Modified);
  // Debug drops both _ICPRT flags from DeviceFlags and appends the two debug options, while the
  // checked list keeps _ICPRT_OFF_4L.
  EXPECT_EQ(p.DeviceFlags, (Strings{"_HS_OSC_1H=$FFF2", "_DEBUG_ON=$FF7F", "_BKBUG_ON_1L=$FF7E"}));
  EXPECT_EQ(list.CheckedOptions(), (Strings{"_DEBUG_ON=$FF7F", "_BKBUG_ON_1L=$FF7E", "_HS_OSC_1H=$FFF2",
                                            "_ICPRT_OFF_4L=$FFDF"}));

  // Applying the same type again changes nothing and marks nothing.
  p.Modified = false;
  EXPECT_TRUE(ApplyBuildType(p, list, btIcdDebug));
  EXPECT_FALSE(p.Modified);
  EXPECT_EQ(p.DeviceFlags.size(), 3u);

  // Release switches off only the first debug option.
  EXPECT_FALSE(ApplyBuildType(p, list, btRelease));
  EXPECT_TRUE(p.Modified);
  EXPECT_EQ(p.BuildType, btRelease);
  EXPECT_EQ(p.DeviceFlags, (Strings{"_HS_OSC_1H=$FFF2", "_BKBUG_ON_1L=$FF7E"}));
  EXPECT_FALSE(list.IsChecked(IndexOf(list, "_DEBUG_ON=$FF7F")));
  EXPECT_TRUE(list.IsChecked(IndexOf(list, "_BKBUG_ON_1L=$FF7E")));
}

TEST(ConfigOptions, ProjectValuesWithoutTheWizard) {
  TProjectInfo p;
  p.DeviceFlags = {"_HS_OSC"};
  p.BuildType = btIcdDebug;
  // Debug adds $FF7F and $FF7E to CONFIG1L. CONFIG1H takes _HS_OSC_1H by prefix, plus
  // _ICPRT_OFF_4L, which sits under CONFIG1H because this sample has no CONFIG4L header.
  EXPECT_EQ(ConfigValuesForProject(p, kLines), (TConfigValues{{"CONFIG1L", 0x300000, 0xFF7F & 0xFF7E},
                                                              {"CONFIG1H", 0x300001, 0xFFF2 & 0xFFDF},
                                                              {"NOADDR", 0, 0xFFFFFFFF}}));
  // DeviceFlags gains the debug options, but unlike ApplyBuildType this call leaves Modified
  // false.
  EXPECT_FALSE(p.Modified);
  EXPECT_EQ(p.DeviceFlags, (Strings{"_HS_OSC", "_DEBUG_ON=$FF7F", "_BKBUG_ON_1L=$FF7E"}));
}

}  // namespace
}  // namespace dedavi
