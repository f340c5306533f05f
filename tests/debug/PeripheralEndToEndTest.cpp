// Programs that wait on timers and run interrupt routines, built by dedavic and run to done() in
// gpsim and in our simulator with its peripherals: both must leave the same RAM, W, flags and
// cycle count. A program whose timer or interrupt came a cycle early or late, or not at all,
// ends with another count, another timer value or never reaches done().

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include "cli/EndToEndHarness.h"
#include "debug/peripherals/PeripheralBus.h"
#include "link/IntelHex.h"

namespace dedavi::endtoend {
namespace {

std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  // The interrupt routine counts timer-0 overflows; main waits for five of them.
  p.push_back({"Timer0InterruptCountsOverflows", Header() + R"(
volatile unsigned char count;
unsigned char seen;
void interrupt(void)
{
    if (INTCON & 0x04) {
        INTCON &= 0xFB;
        count++;
    }
}
void main(void)
{
    OPTION_REG = 0x02;
    TMR0 = 0;
    INTCON = 0xA0;
    while (count < 5) ;
    INTCON = 0;
    seen = TMR0;
    done();
}
)",
               {{"count", 1, 5}}});
  // No prescaler, and the routine reloads the timer: the overflow comes 56 counts after each
  // reload, wherever main is, and TMR0 read at the end shows the phase.
  p.push_back({"Timer0ReloadedWithoutPrescaler", Header() + R"(
volatile unsigned char count;
unsigned char seen; unsigned int work;
void interrupt(void)
{
    TMR0 = 200;
    INTCON &= 0xFB;
    count++;
}
void main(void)
{
    OPTION_REG = 0x08;
    TMR0 = 200;
    INTCON = 0xA0;
    while (count < 12) work += count;
    INTCON = 0;
    seen = TMR0;
    done();
}
)",
               {{"count", 1, 12}}});
  // Timer 1 at 1:8 behind PEIE, reloaded in the routine; TMR1L read at the end. Both halves are
  // written: gpsim takes a lone TMR1H write with a stale TMR1L.
  p.push_back({"Timer1InterruptWithPrescaler", Header() + R"(
volatile unsigned char count;
unsigned char low, high;
void interrupt(void)
{
    if (PIR1 & 0x01) {
        PIR1 &= 0xFE;
        TMR1L = 0;
        TMR1H = 0xF8;
        count++;
    }
}
void main(void)
{
    TMR1H = 0xF8; TMR1L = 0;
    T1CON = 0x31;
    PIE1 = 0x01;
    INTCON = 0xC0;
    while (count < 4) ;
    T1CON = 0;
    INTCON = 0;
    low = TMR1L; high = TMR1H;
    done();
}
)",
               {{"count", 1, 4}}});
  // Timer 2 with prescaler 1:4, PR2 = 99 and postscaler 1:5: an interrupt every 2000 cycles.
  p.push_back({"Timer2PeriodAndPostscaler", Header() + R"(
volatile unsigned char count;
unsigned char seen;
void interrupt(void)
{
    PIR1 &= 0xFD;
    count++;
}
void main(void)
{
    PR2 = 99;
    T2CON = 0x25;
    PIE1 = 0x02;
    INTCON = 0xC0;
    while (count < 3) ;
    INTCON = 0;
    seen = TMR2;
    done();
}
)",
               {{"count", 1, 3}}});
  // No interrupts: main polls the flags of timers 0 and 2 and clears them itself.
  p.push_back({"TimerFlagsPolled", Header() + R"(
unsigned char zero, two, seen0, seen2;
void main(void)
{
    OPTION_REG = 0x01;
    PR2 = 40;
    T2CON = 0x04;
    while (zero < 3) {
        if (INTCON & 0x04) { INTCON &= 0xFB; zero++; }
        if (PIR1 & 0x02) { PIR1 &= 0xFD; two++; }
    }
    seen0 = TMR0; seen2 = TMR2;
    done();
}
)",
               {{"zero", 1, 3}}});
  // Two sources at once: one routine serves timer 0 and timer 1; GIE comes back with RETFIE.
  p.push_back({"TwoSourcesOneRoutine", Header() + R"(
volatile unsigned char fromTimer0, fromTimer1;
void interrupt(void)
{
    if (INTCON & 0x04) { INTCON &= 0xFB; fromTimer0++; }
    if (PIR1 & 0x01) { PIR1 &= 0xFE; TMR1H = 0xFC; fromTimer1++; }
}
void main(void)
{
    OPTION_REG = 0x00;
    TMR1H = 0xFC; TMR1L = 0;
    T1CON = 0x01;
    PIE1 = 0x01;
    INTCON = 0xE0;
    while (fromTimer1 < 6) ;
    INTCON = 0;
    done();
}
)",
               {{"fromTimer1", 1, 6}}});
  // The watchdog: the build leaves it on in the configuration word. OPTION_REG = 0x09 gives it
  // the prescaler at 1:2, so a program that never clears it starts over after 36 ms (180000
  // cycles at 20 MHz) with TO clear; the second start reaches done() with OPTION_REG reset.
  p.push_back({"WatchdogResetsAProgramThatNeverClearsIt", Header() + R"(
unsigned char option, flags; unsigned int n;
void main(void)
{
    if (!(STATUS & 0x10)) {
        option = OPTION_REG;
        flags = STATUS & 0x18;
        done();
    }
    OPTION_REG = 0x09;
    while (1) n++;
}
)",
               {{"option", 1, 0xFF}, {"flags", 1, 0x08}}});
  // Cleared in time, it never resets: the loop outlasts several periods at 1:1.
  p.push_back({"WatchdogClearedNeverResets", Header() + R"(
unsigned char flags; unsigned int n, m;
void main(void)
{
    OPTION_REG = 0x08;
    for (m = 0; m < 40; m++)
        for (n = 0; n < 1000; n++) asm { clrwdt }
    flags = STATUS & 0x18;
    done();
}
)",
               {{"flags", 1, 0x18}}});
  // SLEEP with nothing else enabled: the watchdog wakes the chip after SLEEP with TO and PD
  // clear, and a second SLEEP sleeps a full period again.
  p.push_back({"SleepWokenByTheWatchdog", Header() + R"(
unsigned char first, second;
void main(void)
{
    OPTION_REG = 0x08;
    asm { sleep }
    first = STATUS & 0x18;
    asm { sleep }
    second = STATUS & 0x18;
    done();
}
)",
               {{"first", 1, 0}, {"second", 1, 0}}});
  return p;
}

// The first program of the table, started in our simulator as the IDE starts it.
class PeripheralRun : public EndToEndFixture {
 protected:
  // `built` may change the HEX file before the simulator reads it.
  void Start(bool peripherals, const TProgram& program = Programs().front(),
             const std::function<void(const std::string& hexFile)>& built = {}) {
    Build(program);
    ASSERT_FALSE(HasFailure());
    if (built) built(Dir.Path("prog/" + program.Name + ".hex"));
    ASSERT_TRUE(ReadProjectFile(Project, Dir.Path("prog/" + program.Name + ".raz"), Home, Prompt));
    Controller = std::make_unique<TRunController>(Project, Prompt);
    Controller->Breakpoints = &Breaks;
    Controller->SimulatePeripherals = peripherals;
    ASSERT_TRUE(Controller->StartSimulator());
    Controller->Debugger()->CycleLimit = 200000;
  }
  unsigned Variable(const std::string& key) {
    TAbstractDebuger& d = *Controller->Debugger();
    return static_cast<unsigned>(d.GetRam(static_cast<std::uint32_t>(d.Variables.at(key)->Address)));
  }
  unsigned Count() { return Variable("_count"); }

  TDefaultAnswerPrompt Prompt;
  TProjectInfo Project;
  TBreakpointList Breaks;
  std::unique_ptr<TRunController> Controller;
};

// A breakpoint on the routine's count++ stops there once per overflow, inside the routine (its
// return address on the stack), and stepping out of the routine comes back to main.
TEST_F(PeripheralRun, BreakpointInsideTheInterruptRoutineStopsThere) {
  Start(true);
  if (HasFatalFailure() || IsSkipped()) return;
  TAbstractDebuger& d = *Controller->Debugger();
  const std::string source = Programs().front().Source;
  const int countLine = 1 + static_cast<int>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(source.find("count++")), '\n'));
  Breaks.AddRow({"Timer0InterruptCountsOverflows.c", std::to_string(countLine), countLine});
  for (unsigned stop = 0; stop < 3; ++stop) {
    SCOPED_TRACE("stop " + std::to_string(stop));
    Controller->Execute(TDebugCommand::RunPause);
    ASSERT_EQ(d.LastFault, TDebugFault::None) << DebugFaultText(d.LastFault);
    EXPECT_EQ(d.CurrentLine, countLine);
    EXPECT_LT(d.Cycles, d.CycleLimit);
    EXPECT_EQ(Count(), stop);
    EXPECT_EQ(static_cast<TPic16Simulator&>(d).CallStack.size(), 1u);
  }
  Breaks.Rows.clear();
  Controller->Execute(TDebugCommand::StepOut);
  EXPECT_TRUE(static_cast<TPic16Simulator&>(d).CallStack.empty());
  EXPECT_EQ(Count(), 3u);
}

// Without peripherals the simulator stays exact to the core: the timer never overflows, and
// the program waits until the cycle limit.
TEST_F(PeripheralRun, WithoutPeripheralsTheTimerNeverComes) {
  Start(false);
  if (HasFatalFailure() || IsSkipped()) return;
  TAbstractDebuger& d = *Controller->Debugger();
  Controller->Execute(TDebugCommand::RunPause);
  EXPECT_GE(d.Cycles, d.CycleLimit);
  EXPECT_EQ(Count(), 0u);
}

// What the USART sends leaves a frame apart when the program keeps TXREG full (10 bits of 520
// cycles at 9600 baud from 20 MHz: BRGH with SPBRG 129), and what arrives on RX is read back
// through RCREG with RCIF, on both families.
TEST_F(PeripheralRun, UsartSendsAFrameApartAndReceives) {
  for (const char* device : {"P16F877A", "P18F452"}) {
    SCOPED_TRACE(device);
    TProgram program{"UsartHello", R"(
void results_in(void) { }
unsigned char i, first, second, ready;
const char msg[] = "hello\r\n";
void main(void)
{
    Usart_Init(9600);
    for (i = 0; msg[i]; i++) Usart_Write(msg[i]);
    while (!Usart_Data_Ready()) ;
    first = Usart_Read();
    while (!Usart_Data_Ready()) ;
    second = Usart_Read();
    ready = Usart_Data_Ready();
    results_in();
}
)", {}};
    program.Device = device;
    Start(true, program);
    if (HasFatalFailure() || IsSkipped()) return;
    TUsart* usart = Controller->Peripherals() ? Controller->Peripherals()->Usart() : nullptr;
    ASSERT_NE(usart, nullptr);
    std::string sent;
    std::vector<std::uint64_t> starts;
    usart->OnTransmit = [&](std::uint8_t byte, std::uint64_t cycle) {
      sent += static_cast<char>(byte);
      starts.push_back(cycle);
    };
    usart->Receive({'O', 'K'}, 0);
    Controller->Debugger()->CycleLimit = 100000;
    Controller->Execute(TDebugCommand::RunPause);
    EXPECT_EQ(sent, "hello\r\n");
    for (std::size_t k = 2; k < starts.size(); ++k) EXPECT_EQ(starts[k] - starts[k - 1], 5200u) << k;
    EXPECT_EQ(Variable("_first"), static_cast<unsigned>('O'));
    EXPECT_EQ(Variable("_second"), static_cast<unsigned>('K'));
    EXPECT_EQ(Variable("_ready"), 0u);
    Controller.reset();
  }
}

const TProgram& ProgramNamed(const std::string& name) {
  static const std::vector<TProgram> programs = Programs();
  for (const TProgram& p : programs)
    if (p.Name == name) return p;
  throw std::out_of_range(name);
}

// The simulator takes the watchdog's enable from the HEX's configuration word: off, the program
// that never clears it never starts over; on, or with no word at all (erased), it does and
// records OPTION_REG and STATUS as the reset left them.
TEST_F(PeripheralRun, WatchdogFollowsTheConfigurationWordInTheHex) {
  struct TCase {
    const char* Name;
    int Word;  // -1: the record left out
    bool Resets;
  };
  for (const TCase& c : {TCase{"off", 0x3FFB, false}, TCase{"on", 0x3FFF, true}, TCase{"erased", -1, true}}) {
    SCOPED_TRACE(c.Name);
    Start(true, ProgramNamed("WatchdogResetsAProgramThatNeverClearsIt"), [&](const std::string& hexFile) {
      std::istringstream in(TBuildTestFolder::Read(hexFile));
      std::string text, line;
      while (std::getline(in, line)) {
        if (line.starts_with(":02400E00")) {
          if (c.Word < 0) continue;
          line = IntelHexRecord(0x400E, 0, std::string{static_cast<char>(c.Word & 0xFF), static_cast<char>(c.Word >> 8)});
        }
        text += line + "\n";
      }
      Dir.Write(hexFile.substr(Dir.Root.size()), text);
    });
    if (HasFatalFailure() || IsSkipped()) return;
    TAbstractDebuger& d = *Controller->Debugger();
    d.CycleLimit = 400000;
    Controller->Execute(TDebugCommand::RunPause);
    EXPECT_EQ(d.LastFault, TDebugFault::None);
    EXPECT_EQ(Variable("_option"), c.Resets ? 0xFFu : 0u);
    EXPECT_EQ(Variable("_flags"), c.Resets ? 0x08u : 0u);
    Controller.reset();
  }
}

class PeripheralEndToEnd : public EndToEndFixture {};

TEST_P(PeripheralEndToEnd, GpsimAgrees) { BuildAndRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, PeripheralEndToEnd, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
