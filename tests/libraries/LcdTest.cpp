// The HD44780 libraries, 4-bit and 8-bit, with their pins in an order of the program's own
// (the data lines reversed, so a pin taken for its neighbour shows): the E, RS and data lines,
// decoded from the port writes at each falling edge of E, give the controller's reset, the
// set-up, and then exactly the commands and characters the program asked for; a place off the
// display writes nothing; RW stays low; and each transfer is given the time the controller
// needs before the next one.

#include "BusLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class Lcd : public BusLibraryFixture {
 protected:
  // The program's displays calls, for one library's routine prefix.
  static std::string Program(const std::string& config, const std::string& lcd) {
    return "void main(void)\n{\n    " + config + ";\n" +
           "    " + lcd + "_Out(2, 3, \"Hi\");\n"
           "    " + lcd + "_Cmd(_LCD_CLEAR);\n"
           "    " + lcd + "_Chr(4, 20, 'x');\n"
           "    " + lcd + "_Chr_Cp('y');\n"
           "    " + lcd + "_Out(5, 1, \"no\");\n"
           "    " + lcd + "_Chr(1, 0, 'z');\n"
           "    " + lcd + "_Chr(1, 41, 'z');\n"
           "    " + lcd + "_Cmd(_LCD_BLINK_CURSOR_ON);\n"
           "    " + lcd + "_Out_Cp(\"!\");\n"
           "    done();\n}\n";
  }

  static std::vector<std::string> Texts(const std::vector<TLcdTransfer>& transfers) {
    std::vector<std::string> out;
    for (const TLcdTransfer& t : transfers) out.push_back(t.Text);
    return out;
  }

  // Clear and home take 1.64 ms, the rest 40 us (at 20 MHz, 5 instruction cycles to the us);
  // the reset nibbles 4.1 ms, 100 us and 40 us.
  static void ExpectTimes(const std::vector<TLcdTransfer>& transfers) {
    for (size_t i = 0; i + 1 < transfers.size(); ++i) {
      const TLcdTransfer& t = transfers[i];
      uint64_t needed = 200;
      if (t.Text[0] == 'N') needed = i == 0 ? 20500 : i == 1 ? 500 : 200;
      else if (!t.Data && t.Value < 4) needed = 8200;
      EXPECT_GE(transfers[i + 1].Cycle - t.Cycle, needed) << "after " << t.Text << " (transfer " << i << ")";
    }
  }

  static std::vector<std::string> Expected(const std::vector<std::string>& reset, const std::string& functionSet) {
    std::vector<std::string> out = reset;
    for (const char* t : {"C:28", "C:0C", "C:01", "C:06", "C:C2", "D:H", "D:i", "C:01", "C:E7", "D:x", "D:y", "C:0F", "D:!"})
      out.push_back(t);
    out[reset.size()] = functionSet;
    return out;
  }
};

TEST_F(Lcd, FourBitBusCarriesTheProgramsText) {
  for (const std::string& device : LibraryDevices()) {
    SCOPED_TRACE(device);
    const TTraceRun run = BuildAndTrace("lcd" + device, device,
                                        Program("Lcd_Config(&PORTD, 1, 0, 2, 4, 5, 6, 7)", "Lcd"),
                                        {"portd", "latd", "trisd"}, {});
    if (HasFailure()) return;
    const std::vector<TPinSample> pins = PortLevels(run.Writes, 'd');
    const std::vector<TLcdStrobe> strobes = LcdStrobes(pins, pins, 1, 0, 2, {4, 5, 6, 7});
    for (const TLcdStrobe& s : strobes) EXPECT_FALSE(s.Rw);
    const std::vector<TLcdTransfer> transfers = LcdTransfers(strobes, 4, true);
    EXPECT_EQ(Texts(transfers), Expected({"N:3", "N:3", "N:3", "N:2"}, "C:28"));
    ExpectTimes(transfers);
  }
}

TEST_F(Lcd, EightBitBusOnTwoPorts) {
  for (const std::string& device : LibraryDevices()) {
    SCOPED_TRACE(device);
    const TTraceRun run =
        BuildAndTrace("lcd8" + device, device,
                      Program("Lcd8_Config(&PORTB, &PORTD, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7)", "Lcd8"),
                      {"portb", "latb", "trisb", "portd", "latd", "trisd"}, {});
    if (HasFailure()) return;
    const std::vector<TLcdStrobe> strobes =
        LcdStrobes(PortLevels(run.Writes, 'b'), PortLevels(run.Writes, 'd'), 2, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7});
    for (const TLcdStrobe& s : strobes) EXPECT_FALSE(s.Rw);
    const std::vector<TLcdTransfer> transfers = LcdTransfers(strobes, 3, false);
    EXPECT_EQ(Texts(transfers), Expected({"N:30", "N:30", "N:30"}, "C:38"));
    ExpectTimes(transfers);
  }
}

// The lcd_hello example greets on the first row and counts at the end of the second.
TEST_F(Lcd, HelloExampleWritesItsText) {
  // 0.6 s at 20 MHz: the set-up, the text and two counts.
  const TTraceRun run = BuildAndTraceExample("lcd_hello", "LcdHello", 3000000, {"portb", "trisb"}, {});
  if (HasFailure()) return;
  const std::vector<TPinSample> pins = PortLevels(run.Writes, 'b');
  std::string shown;
  for (const TLcdTransfer& t : LcdTransfers(LcdStrobes(pins, pins, 2, 3, 1, {7, 6, 5, 4}), 4, true))
    if (t.Data) shown += t.Text.substr(2);
    else if (t.Value & 0x80) shown += "|";
  EXPECT_EQ(shown, "|Hello, world!|Count:|0|1");
}

// The linker takes a library routine only when the program calls it: a program that sends the
// display one command gets the command routine and what it calls, none of the text routines
// nor the 8-bit library.
TEST_F(Lcd, ProgramGetsOnlyTheRoutinesItCalls) {
  TProgram program;
  program.Name = "lcdcmd";
  program.Source = endtoend::Header() + "void main(void)\n{\n    Lcd_Config(&PORTB, 0, 1, 2, 7, 6, 5, 4);\n"
                                        "    Lcd_Cmd(_LCD_SHIFT_LEFT);\n    done();\n}\n";
  Build(program);
  if (HasFailure()) return;
  const auto procedures =
      endtoend::ListSection(TBuildTestFolder::Read(Dir.Root + "prog/lcdcmd.lst"), "Procedures");
  for (const char* taken : {"lcd_init", "lcd_cmd"}) EXPECT_TRUE(procedures.count(taken)) << taken;
  for (const char* left : {"lcd_out", "lcd_out_cp", "lcd_chr", "lcd_chr_cp", "lcd8_init", "lcd8_cmd"})
    EXPECT_FALSE(procedures.count(left)) << left;
}

}  // namespace
}  // namespace dedavi::libraries
