/*
 * Builds small time lines by hand and reads them back through the transcript's text, time, switch
 * and dump queries. One helper adds runs of bytes and the other adds changes of DTR or carrier;
 * the tests then compare the answers with exact times and text. No clock or modem takes part, so
 * the times are simply those given to the helpers.
 */
#include "sim/sim_transcript.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

// The bytes of `text` share one time, so a phrase that goes out piecemeal needs a call for each
// piece.
void Bytes(SimTranscript& t, int64_t ms, SimEvent::Kind kind, std::string_view text) {
  for (char c : text) {
    SimEvent e;
    e.ms = ms;
    e.kind = kind;
    e.byte = static_cast<uint8_t>(c);
    t.Add(e);
  }
}

void Switch(SimTranscript& t, int64_t ms, SimEvent::Kind kind, bool on, std::string why = {}) {
  SimEvent e;
  e.ms = ms;
  e.kind = kind;
  e.on = on;
  e.note = std::move(why);
  t.Add(e);
}

TEST(SimTranscriptTest, FindsWhenTextWasComplete) {
  SimTranscript t;
  Bytes(t, 100, SimEvent::Kind::kSent, "AT");
  Bytes(t, 150, SimEvent::Kind::kReceived, "junk");
  // The first ATZ is spread over two moments with received bytes between them. The search sees
  // sent bytes only and answers 200, when the Z went out, not 100, when the A did.
  Bytes(t, 200, SimEvent::Kind::kSent, "Z\r");
  Bytes(t, 900, SimEvent::Kind::kSent, "ATZ\r");
  EXPECT_EQ(t.SentText(), "ATZ\rATZ\r");
  EXPECT_EQ(t.ReceivedText(), "junk");
  EXPECT_EQ(t.SentAt("ATZ"), 200);
  EXPECT_EQ(t.SentAt("AT"), 100);
  EXPECT_EQ(t.SentAt("ATZ", 1), 900);
  EXPECT_EQ(t.SentAt("ATZ", 2), -1);
  EXPECT_EQ(t.SentAt("junk"), -1);
  EXPECT_EQ(t.ReceivedAt("un"), 150);
  EXPECT_EQ(t.SentAt(""), -1);
}

TEST(SimTranscriptTest, SwitchesByKindAndState) {
  SimTranscript t;
  Switch(t, 0, SimEvent::Kind::kCarrier, true);
  Switch(t, 10, SimEvent::Kind::kDtr, false);
  Switch(t, 1010, SimEvent::Kind::kDtr, true);
  Switch(t, 2010, SimEvent::Kind::kDtr, false);
  EXPECT_EQ(t.Switches(SimEvent::Kind::kDtr, false), (std::vector<int64_t>{10, 2010}));
  EXPECT_EQ(t.Switches(SimEvent::Kind::kDtr, true), std::vector<int64_t>{1010});
  EXPECT_EQ(t.Switches(SimEvent::Kind::kCarrier, false), std::vector<int64_t>{});
}

TEST(SimTranscriptTest, DumpGroupsBytesByMomentAndLine) {
  SimTranscript t;
  Switch(t, 0, SimEvent::Kind::kCarrier, true, "set");
  Bytes(t, 5, SimEvent::Kind::kSent, "Hi\r\nName? ");
  Bytes(t, 5, SimEvent::Kind::kReceived, "\x01");
  Bytes(t, 61234, SimEvent::Kind::kReceived, "Bob \"B\"\r");
  // The kind stays at its default, kNote, so only the time and the text need setting.
  SimEvent note;
  note.ms = 61234;
  note.note = "release";
  t.Add(note);
  EXPECT_EQ(t.Dump(),
            "      0.000  carrier on (set)\n"
            "      0.005  sent \"Hi\\r\\n\"\n"
            "      0.005  sent \"Name? \"\n"
            "      0.005  recv \"\\x01\"\n"
            "     61.234  recv \"Bob \\\"B\\\"\\r\"\n"
            "     61.234  release\n");
}

}  // namespace
}  // namespace vortane
