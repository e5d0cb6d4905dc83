#include "vortane/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vortane {
namespace {

Options Examine(std::vector<const char*> params) {
  params.insert(params.begin(), "vortane");
  return ParseCommandLine(static_cast<int>(params.size()), params.data());
}

TEST(CommandLineTest, HexByte) {
  EXPECT_EQ(HexByte(1), "01");
  EXPECT_EQ(HexByte(10), "0A");
  EXPECT_EQ(HexByte(255), "FF");
  EXPECT_EQ(HexByte(256), "00");
  EXPECT_EQ(HexByte(-1), "FF");
}

TEST(CommandLineTest, DebugSwitch) {
  EXPECT_TRUE(Examine({"/D"}).debug);
  EXPECT_TRUE(Examine({"/d"}).debug);
  EXPECT_FALSE(Examine({"/DEBUG"}).debug);
  EXPECT_FALSE(Examine({}).debug);
}

TEST(CommandLineTest, ErrorlevelProgramSwitch) {
  EXPECT_TRUE(Examine({"/E"}).errorlevel_program);
  EXPECT_TRUE(Examine({"/D", "/e"}).errorlevel_program);
  EXPECT_FALSE(Examine({"/EXIT"}).errorlevel_program);
  EXPECT_FALSE(Examine({"E"}).errorlevel_program);
  EXPECT_FALSE(Examine({}).errorlevel_program);
}

// The program's name follows the last-caller file's node; the tag of no node
// keeps the plain name, so nodes in one folder never share a program.
TEST(CommandLineTest, ErrorlevelProgramName) {
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{}, "VORTEXIT.COM"},         {{"/T1"}, "VORTEX01.COM"},   {{"/T10"}, "VORTEX0A.COM"},
      {{"/T-1"}, "VORTEXFF.COM"},   {{"/T0"}, "VORTEXIT.COM"},   {{"/T256"}, "VORTEXIT.COM"},
      {{"/TX"}, "VORTEXIT.COM"},    {{"/T1", "/T0"}, "VORTEXIT.COM"},
  };
  for (auto& [params, name] : cases) EXPECT_EQ(ErrorlevelProgramName(Examine(params).task_tag), name) << name;
}

// /H is a whole parameter in either case, and leaves the other switches alone.
TEST(CommandLineTest, HoldSwitch) {
  EXPECT_TRUE(Examine({"/H"}).hold_host);
  EXPECT_TRUE(Examine({"/h"}).hold_host);
  EXPECT_FALSE(Examine({"/HOLD"}).hold_host);
  EXPECT_FALSE(Examine({"/D"}).hold_host);
  EXPECT_FALSE(Examine({}).hold_host);
  Options r = Examine({"/H", "/D", "/P2"});
  EXPECT_TRUE(r.hold_host && r.debug);
  EXPECT_EQ(r.port_number, 2);
}

TEST(CommandLineTest, PortSwitch) {
  const std::tuple<const char*, bool, int> cases[] = {
      {"/P2", true, 2}, {"/p2", true, 2}, {"/P12", true, 1}, {"/P0", true, 0},
      {"/P3", true, 3}, {"/PX", false, 0}, {"/P", false, 0},
  };
  for (auto& [param, given, port] : cases) {
    Options r = Examine({param});
    EXPECT_EQ(r.port_given, given) << param;
    EXPECT_EQ(r.port_number, port) << param;
  }
  EXPECT_EQ(Examine({"/P1", "/P2"}).port_number, 2);
}

TEST(CommandLineTest, TaskSwitch) {
  const std::pair<const char*, const char*> cases[] = {
      {"/T1", "01"},  {"/T01", "01"}, {"/T257", "01"},  {"/T-1", "FF"},   {"/T$1F", "1F"},
      {"/t10", "0A"}, {"/T0", "er"},  {"/T256", "er"},  {"/T", "er"},     {"/T1X", "er"},
      {"/T32767", "FF"}, {"/T-32768", "er"}, {"/T32768", "er"}, {"/T-32769", "er"},
  };
  for (auto& [param, tag] : cases) EXPECT_EQ(Examine({param}).task_tag, tag) << param;
  EXPECT_EQ(Examine({}).task_tag, "");
  EXPECT_EQ(Examine({"/T5"}).task_hex, "05");
  // The later switch wins; an invalid later one leaves "er".
  EXPECT_EQ(Examine({"/T5", "/T6"}).task_tag, "06");
  EXPECT_EQ(Examine({"/T5", "/TX"}).task_tag, "er");
}

}  // namespace
}  // namespace vortane
