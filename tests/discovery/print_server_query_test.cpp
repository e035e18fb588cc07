// QueryPrintServer against the simulated print server on loopback: the
// answer fetched in segments, the end message, retries after spoiled or
// lost answers, and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/print_server_query.h"
#include "monitor/win.h"
#include "tests/support/printer_sim.h"

namespace {

// 55 names of seven characters: 1 + 55 * 8 = 441 answer bytes, which come
// in segments of 200, 200 and 41 bytes.
std::string ManyPortNames() {
  std::string names;
  for (int i = 0; i < 55; ++i) names += (i ? "," : "") + std::string("PORT") + std::to_string(100 + i);
  return names;
}

// The commands the simulator received, once there are at least `atLeast`.
std::vector<std::string> Commands(const PrinterSim& sim, size_t atLeast) {
  std::vector<std::string> commands;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(20)) {
    commands.clear();
    for (const std::string& line : sim.Log())
      if (line.find(" command ") != std::string::npos)
        commands.push_back(line.substr(line.find("type=")));
    if (commands.size() >= atLeast) break;
  }
  return commands;
}

int Query(const PrinterSim& sim, char* answer, int capacity) {
  return QueryPrintServer(inet_addr(sim.address()), "GET PORT_NAME", answer, capacity, 19541);
}

}  // namespace

TEST(PrintServerQuery, ThreeSegmentsThenTheEndMessage) {
  PrinterSim sim({"--port-names", ManyPortNames(), "--segment", "200"});
  ASSERT_TRUE(sim.running()) << sim.whyNot();
  char answer[1024];
  ASSERT_EQ(441, Query(sim, answer, sizeof answer));
  EXPECT_EQ(0, answer[0]);
  EXPECT_STREQ("PORT100", answer + 1);
  EXPECT_STREQ("PORT154", answer + 1 + 54 * 8);
  std::vector<std::string> expected = {
      "type=1 offset=0 command=GET PORT_NAME", "type=2 offset=200 command=GET PORT_NAME",
      "type=2 offset=400 command=GET PORT_NAME", "type=3 offset=400 command=GET PORT_NAME"};
  EXPECT_EQ(expected, Commands(sim, 4));
}

TEST(PrintServerQuery, SpoiledOrLostAnswersAreAskedForAgain) {
  struct Case {
    std::vector<std::string> fault;
    const char* name;
    size_t requests;  // the end message included
  } cases[] = {
      {{"--garble", "offset", "--garble-first", "1"}, "offset of another segment", 3},
      {{"--garble", "type", "--garble-first", "1"}, "type of another request", 3},
      {{"--garble", "length", "--garble-first", "1"}, "length beyond the datagram", 3},
      {{"--garble", "short", "--garble-first", "1"}, "shorter than the header", 3},
      {{"--drop-first", "1"}, "lost (one try of 1 s)", 3},
      {{"--duplicate"}, "every answer twice (the second one comes too late)", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--port-names", "LPT1,COM1"};
    options.insert(options.end(), c.fault.begin(), c.fault.end());
    PrinterSim sim(options);
    ASSERT_TRUE(sim.running()) << sim.whyNot();
    char answer[64];
    ASSERT_EQ(11, Query(sim, answer, sizeof answer)) << c.name;
    EXPECT_EQ(std::string("\0LPT1\0COM1\0", 11), std::string(answer, 11)) << c.name;
    std::vector<std::string> commands = Commands(sim, c.requests);
    ASSERT_EQ(c.requests, commands.size()) << c.name;
    EXPECT_EQ("type=3 offset=0 command=GET PORT_NAME", commands.back()) << c.name;
  }
}

TEST(PrintServerQuery, SilentServerFailsAfterFiveTriesOfOneSecond) {
  PrinterSim sim({"--silent"});
  ASSERT_TRUE(sim.running()) << sim.whyNot();
  char answer[64];
  DWORD start = GetTickCount();
  EXPECT_EQ(-1, Query(sim, answer, sizeof answer));
  DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 4500u);
  EXPECT_LT(elapsed, 15000u);
  std::vector<std::string> commands = Commands(sim, 5);
  EXPECT_EQ(std::vector<std::string>(5, "type=1 offset=0 command=GET PORT_NAME"), commands)
      << "five tries, no end message";
}

TEST(PrintServerQuery, AnswerLargerThanTheBufferFailsWithoutEndMessage) {
  PrinterSim sim({"--port-names", ManyPortNames(), "--segment", "200"});
  ASSERT_TRUE(sim.running()) << sim.whyNot();
  char answer[300];
  EXPECT_EQ(-1, Query(sim, answer, sizeof answer));
  Sleep(300);
  std::vector<std::string> expected = {"type=1 offset=0 command=GET PORT_NAME",
                                       "type=2 offset=200 command=GET PORT_NAME"};
  EXPECT_EQ(expected, Commands(sim, 2));
  EXPECT_EQ(-1, QueryPrintServer(inet_addr(sim.address()), std::string(80, 'x').c_str(), answer,
                                 sizeof answer, 19541));
}
