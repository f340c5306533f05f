// examples/usart_echo in gpsim with its TX wired to its RX: the greeting goes out, comes back
// and is echoed, so what follows the greeting on TXREG is bytes of the greeting.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

TEST_F(SerialLibraryFixture, UsartEchoExampleGreetsAndEchoes) {
  BuildExample("usart_echo", "UsartEcho", "P16F877A");
  if (HasFailure()) return;
  const TChipRun run = Run({"txreg", "portb"}, {}, {}, 400000, {"node line", "attach line portc6 portc7"});
  const std::string greeting = "DedavI echo\r\n";
  const std::vector<unsigned> sent = run.WritesTo("txreg");
  ASSERT_GT(sent.size(), greeting.size()) << "nothing was echoed";
  for (size_t i = 0; i < greeting.size(); ++i) EXPECT_EQ(sent[i], static_cast<unsigned char>(greeting[i])) << i;
  for (size_t i = greeting.size(); i < sent.size(); ++i)
    EXPECT_NE(greeting.find(static_cast<char>(sent[i])), std::string::npos) << "echoed " << sent[i];
  // PORTB counts the echoes.
  const std::vector<unsigned> counts = run.WritesTo("portb");
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), (sent.size() - greeting.size()) & 0xFF);
}

}  // namespace
}  // namespace dedavi::libraries
