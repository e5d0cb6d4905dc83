// Fuzzing the vortsim scenario reader: any bytes as a scenario file. It either
// parses, or says "NAME:LINE: message" with a line number inside the file. A
// parsed scenario reads the same again, and installs onto a simulated modem and
// keyboard that then play it for a while: dial commands answered, the time line
// run on, the line hung up, and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fuzz_support.h"
#include "sim/scenario.h"
#include "sim/sim_keyboard.h"
#include "sim/sim_modem.h"
#include "sim/virtual_clock.h"

using namespace vortane;

namespace {

// Plays the installed scenario: two dial attempts and some data, the time line
// moved on through ten minutes in polling steps, the keys read as the program
// would read them.
void Play(VirtualClock& clock, SimModem& modem, SimKeyboard& keyboard) {
  if (!modem.Open()) return;
  auto send = [&](const std::string& s) {
    for (char c : s) modem.Send(static_cast<uint8_t>(c));
  };
  send("ATZ\r");
  send("ATDT555-0134\r");
  for (int i = 0; i < 2000 && clock.ElapsedMs() < 600000; ++i) {
    clock.Idle(250);
    while (modem.DataReady()) modem.Receive();
    if (keyboard.KeyPressed()) keyboard.ReadKey();
    if (i == 100) send(modem.Carrier() ? "Is your name JOHN DOE [y,n] ? " : "ATDT555-0134\r");
    if (i == 200) modem.SetDtr(false);
    if (i == 201) modem.SetDtr(true);
  }
  std::string line;
  for (int i = 0; i < 8 && keyboard.ReadLine(&line); ++i) {
  }
  modem.Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Folder box;
  box.Begin();
  VirtualClock clock(DosDateTime{1991, 3, 5, 12, 0, 0});
  const std::string text(reinterpret_cast<const char*>(data), size);
  Scenario scenario;
  std::string error;
  if (!ParseScenario("S.TXT", text, &scenario, &error)) {
    fuzz::Require(error.rfind("S.TXT:", 0) == 0, "the message does not name the file");
    size_t colon = error.find(':', 6);
    fuzz::Require(colon != std::string::npos && colon > 6 && colon - 6 <= 10, "no line number in the message");
    long line = 0;
    for (size_t i = 6; i < colon; ++i) {
      fuzz::Require(error[i] >= '0' && error[i] <= '9', "the line number is not a number");
      line = line * 10 + (error[i] - '0');
    }
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    fuzz::Require(line >= 1 && static_cast<size_t>(line) <= lines, "the line number lies outside the file");
    fuzz::Require(error.compare(colon, 2, ": ") == 0 && error.size() > colon + 2, "no message after the line");
    box.End();
    return 0;
  }
  Scenario again;
  fuzz::Require(ParseScenario("S.TXT", text, &again, &error) && again == scenario, "the scenario reads otherwise again");
  {
    SimModem modem(clock);
    SimKeyboard keyboard(clock);
    InstallScenario(scenario, &modem, &keyboard);
    Play(clock, modem, keyboard);
  }
  // The modem and keyboard are gone; what they left on the time line must not
  // act any more.
  clock.AdvanceTo(clock.ElapsedMs() + 3600000);
  box.End();
  return 0;
}
