#include "vortane/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/state.h"

namespace vortane {
namespace {

RunState Examine(std::vector<const char*> params) {
  g_run = RunState{};
  params.insert(params.begin(), "vortane");
  ExamineCommandLine(static_cast<int>(params.size()), params.data());
  return g_run;
}

TEST(CommandLineTest, HexByte) {
  EXPECT_EQ(HexByte(1), "01");
  EXPECT_EQ(HexByte(10), "0A");
  EXPECT_EQ(HexByte(255), "FF");
  EXPECT_EQ(HexByte(256), "00");
  EXPECT_EQ(HexByte(-1), "FF");
}

TEST(CommandLineTest, DebugSwitch) {
  EXPECT_TRUE(Examine({"/D"}).DebugMode);
  EXPECT_TRUE(Examine({"/d"}).DebugMode);
  EXPECT_FALSE(Examine({"/DEBUG"}).DebugMode);
  EXPECT_FALSE(Examine({}).DebugMode);
}

TEST(CommandLineTest, ErrorlevelProgramSwitch) {
  EXPECT_TRUE(Examine({"/E"}).ErrorlevelProgram);
  EXPECT_TRUE(Examine({"/D", "/e"}).ErrorlevelProgram);
  EXPECT_FALSE(Examine({"/EXIT"}).ErrorlevelProgram);
  EXPECT_FALSE(Examine({"E"}).ErrorlevelProgram);
  EXPECT_FALSE(Examine({}).ErrorlevelProgram);
}

// The program's name follows the last-caller file's node; the tag of no node
// keeps the plain name, so nodes in one folder never share a program.
TEST(CommandLineTest, ErrorlevelProgramName) {
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{}, "VORTEXIT.COM"},         {{"/T1"}, "VORTEX01.COM"},   {{"/T10"}, "VORTEX0A.COM"},
      {{"/T-1"}, "VORTEXFF.COM"},   {{"/T0"}, "VORTEXIT.COM"},   {{"/T256"}, "VORTEXIT.COM"},
      {{"/TX"}, "VORTEXIT.COM"},    {{"/T1", "/T0"}, "VORTEXIT.COM"},
  };
  for (auto& [params, name] : cases) EXPECT_EQ(ErrorlevelProgramName(Examine(params).TaskTag), name) << name;
}

// /H is a whole parameter in either case, and leaves the other switches alone.
TEST(CommandLineTest, HoldSwitch) {
  EXPECT_TRUE(Examine({"/H"}).HoldHost);
  EXPECT_TRUE(Examine({"/h"}).HoldHost);
  EXPECT_FALSE(Examine({"/HOLD"}).HoldHost);
  EXPECT_FALSE(Examine({"/D"}).HoldHost);
  EXPECT_FALSE(Examine({}).HoldHost);
  RunState r = Examine({"/H", "/D", "/P2"});
  EXPECT_TRUE(r.HoldHost && r.DebugMode);
  EXPECT_EQ(r.PortNumber, 2);
}

TEST(CommandLineTest, PortSwitch) {
  const std::tuple<const char*, bool, int> cases[] = {
      {"/P2", true, 2}, {"/p2", true, 2}, {"/P12", true, 1}, {"/P0", true, 0},
      {"/P3", true, 3}, {"/PX", false, 0}, {"/P", false, 0},
  };
  for (auto& [param, given, port] : cases) {
    RunState r = Examine({param});
    EXPECT_EQ(r.PortFromCommandLine, given) << param;
    EXPECT_EQ(r.PortNumber, port) << param;
  }
  EXPECT_EQ(Examine({"/P1", "/P2"}).PortNumber, 2);
}

TEST(CommandLineTest, TaskSwitch) {
  const std::pair<const char*, const char*> cases[] = {
      {"/T1", "01"},  {"/T01", "01"}, {"/T257", "01"},  {"/T-1", "FF"},   {"/T$1F", "1F"},
      {"/t10", "0A"}, {"/T0", "er"},  {"/T256", "er"},  {"/T", "er"},     {"/T1X", "er"},
      {"/T32767", "FF"}, {"/T-32768", "er"}, {"/T32768", "er"}, {"/T-32769", "er"},
  };
  for (auto& [param, tag] : cases) EXPECT_EQ(Examine({param}).TaskTag, tag) << param;
  EXPECT_EQ(Examine({}).TaskTag, "");
  EXPECT_EQ(Examine({"/T5"}).TaskHex, "05");
  // The later switch wins; an invalid later one leaves "er".
  EXPECT_EQ(Examine({"/T5", "/T6"}).TaskTag, "06");
  EXPECT_EQ(Examine({"/T5", "/TX"}).TaskTag, "er");
}

}  // namespace
}  // namespace vortane
