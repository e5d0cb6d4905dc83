/*
 * Drives the far end's rules directly, with no modem or clock: bytes go in through Hear, the end
 * of each send is marked by Pause, and the replies handed back are joined into a string to
 * compare. Contains rules answer from Hear and ends-with rules from Pause, so where a send is
 * split decides what fires. Delays are not waited for, since the far end only reports them. One
 * SimFarEnd carries its text and its spent rules from send to send within a case.
 */
#include "sim/sim_far_end.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

// Feeds `chunks` as separate sends, the far end pausing after each, and returns
// the replies of the rules that fired, in order.
std::string Replies(SimFarEnd& far, const std::vector<std::string>& chunks) {
  std::string out;
  for (const std::string& chunk : chunks) {
    for (char c : chunk) {
      for (const SimAction& a : far.Hear(static_cast<uint8_t>(c))) out += a.reply;
    }
    // An empty chunk still pauses, which is how the tables express a second pause with nothing
    // sent in between.
    for (const SimAction& a : far.Pause()) out += a.reply;
  }
  return out;
}

TEST(SimFarEndTest, MatchModesAndRepeats) {
  struct Case {
    const char* name;
    SimMatch mode;
    SimFire fire;
    std::vector<std::string> sent;
    const char* replies;
  };
  // In "every occurrence" the six-character match completes at lengths 6 and 12, giving two
  // replies before the x arrives. In "not twice for one prompt" the second pause finds the length
  // still 6 and returns nothing, even though the rule may fire every time.
  const Case cases[] = {
      {"prompt at a pause", SimMatch::kEndsWith, SimFire::kOnce, {"Name? "}, "R"},
      {"prompt then more text", SimMatch::kEndsWith, SimFire::kOnce, {"Name? more"}, ""},
      {"prompt, pause, more", SimMatch::kEndsWith, SimFire::kOnce, {"Name? ", "more"}, "R"},
      {"contained", SimMatch::kContains, SimFire::kOnce, {"Name? more"}, "R"},
      {"contained across sends", SimMatch::kContains, SimFire::kOnce, {"Nam", "e? x"}, "R"},
      {"once only", SimMatch::kEndsWith, SimFire::kOnce, {"Name? ", "Name? "}, "R"},
      {"every time", SimMatch::kEndsWith, SimFire::kEveryTime, {"Name? ", "Name? "}, "RR"},
      {"every occurrence", SimMatch::kContains, SimFire::kEveryTime, {"Name? Name? x"}, "RR"},
      {"not twice for one prompt", SimMatch::kEndsWith, SimFire::kEveryTime, {"Name? ", ""}, "R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFarEnd far;
    far.Add(SimRule{"Name? ", c.mode, 0, "R", false, c.fire});
    EXPECT_EQ(Replies(far, c.sent), c.replies);
  }
}

// As Replies, with a "|" after what each send brought.
std::string RepliesPerSend(SimFarEnd& far, const std::vector<std::string>& chunks) {
  std::string out;
  // The same far end is passed on each time, so rules spent by one chunk stay spent for the next.
  for (const std::string& chunk : chunks) out += Replies(far, {chunk}) + "|";
  return out;
}

TEST(SimFarEndTest, OnlyTheFirstRuleNotSpentActs) {
  struct Case {
    const char* name;
    std::vector<SimRule> rules;
    std::vector<std::string> sent;
    const char* replies;
  };
  auto once = [](const char* match, const char* reply, SimMatch mode = SimMatch::kEndsWith) {
    return SimRule{match, mode, 0, reply, false, SimFire::kOnce};
  };
  auto every = [](const char* match, const char* reply) {
    return SimRule{match, SimMatch::kEndsWith, 0, reply, false, SimFire::kEveryTime};
  };
  // In the "shorter text" row, "pw: " ends with both matches but only the first rule acts; the
  // second is left unspent and answers "x: ".
  const Case cases[] = {
      {"same text: first and second appearance", {once("pw: ", "1"), once("pw: ", "2")},
       {"pw: ", "pw: ", "pw: "}, "1|2||"},
      {"one appearance answered once", {once("pw: ", "1"), once("pw: ", "2")}, {"pw: ", "", ""}, "1|||"},
      {"a shorter text that also matches", {once("pw: ", "1"), once(": ", "2")}, {"pw: ", "x: "}, "1|2|"},
      {"every rule first: the later one never acts", {every("pw: ", "E"), once("pw: ", "1")},
       {"pw: ", "pw: "}, "E|E|"},
      {"every rule second: acts once the first is spent", {once("pw: ", "1"), every("pw: ", "E")},
       {"pw: ", "pw: ", "pw: "}, "1|E|E|"},
      {"contains rules too", {once("bye", "1", SimMatch::kContains), once("bye", "2", SimMatch::kContains)},
       {"bye ", "bye ", "bye"}, "1|2||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFarEnd far;
    for (const SimRule& r : c.rules) far.Add(r);
    EXPECT_EQ(RepliesPerSend(far, c.sent), c.replies);
  }
}

TEST(SimFarEndTest, ANewCallStartsTheTextAgain) {
  SimFarEnd far;
  far.Add(SimRule{"ok", SimMatch::kEndsWith, 250, "A", false, SimFire::kEveryTime});
  far.Add(SimRule{"bye", SimMatch::kContains, 0, "", true, SimFire::kOnce});
  EXPECT_EQ(Replies(far, {"ok"}), "A");
  far.NewCall();
  EXPECT_EQ(far.heard(), "");
  // The text is again 2 characters long at this pause. Had NewCall kept the old pause mark of 2,
  // this would pass for the same moment and get no answer.
  EXPECT_EQ(Replies(far, {"ok"}), "A");
  std::vector<SimAction> fired;
  // Each byte overwrites the result, so what remains is the answer to the final "e", the byte that
  // completes the match.
  for (char c : std::string("bye")) fired = far.Hear(static_cast<uint8_t>(c));
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_TRUE(fired[0].hang_up);
  EXPECT_EQ(far.heard(), "okbye");
}

// What the rehearsal report lists as never used: a rule that never acted,
// whether it never matched or always lost to an earlier rule of the same text.
TEST(SimFarEndTest, RulesThatNeverActed) {
  SimFarEnd far;
  far.Add(SimRule{"password: ", SimMatch::kEndsWith, 0, "a", false, SimFire::kEveryTime});
  far.Add(SimRule{"password: ", SimMatch::kEndsWith, 0, "b", false, SimFire::kOnce});  // always second
  far.Add(SimRule{"pasword: ", SimMatch::kEndsWith, 0, "c", false, SimFire::kOnce});   // a typing mistake
  // Completed inside "password: " before the pause is reached; its empty reply leaves no trace in
  // "aa", but it still counts as having acted.
  far.Add(SimRule{"word", SimMatch::kContains, 0, "", false, SimFire::kOnce});
  EXPECT_EQ(far.Fired(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(Replies(far, {"password: ", "password: "}), "aa");
  EXPECT_EQ(far.Fired(), (std::vector<bool>{true, false, false, true}));
}

}  // namespace
}  // namespace vortane
