// The broadcast list as "Zormon.ini" holds it, including files edited by
// other means, and the search going out to every listed address.
#include <gtest/gtest.h>

#include <string>

#include "discovery/broadcast_list.h"
#include "discovery/search_socket.h"
#include "monitor/win.h"
#include "tests/support/printer_sim.h"
#include "tests/ui/ui_fixture.h"

TEST(BroadcastList, ReadsAtMostSixteenWellFormedEntries) {
  ui_test::IniDir dir;
  std::string ini = "[UserDefined]\nUDPCount=20\n";
  for (int i = 0; i < 20; ++i) {
    char line[32];
    snprintf(line, sizeof line, "UDP%02d=0a0000%02x\n", i, i);
    ini += line;
  }
  dir.Write("Zormon.ini", ini);
  std::string path = dir.path() + "\\Zormon.ini";
  BroadcastList list;
  ReadBroadcastList(path.c_str(), &list);
  ASSERT_EQ(16, list.count);
  EXPECT_EQ(0x0A00000Fu, list.addresses[15]);

  // Malformed entries are left out; an empty one is address 0.
  dir.Write("Zormon.ini",
            "[UserDefined]\nUDPCount=5\nUDP00=c0a80aff1\nUDP01=\nUDP02=c0a8\nUDP03=zz0000ff\n"
            "UDP04=C0A80AFF\n");
  ReadBroadcastList(path.c_str(), &list);
  ASSERT_EQ(2, list.count);
  EXPECT_EQ(0u, list.addresses[0]);
  EXPECT_EQ(0xC0A80AFFu, list.addresses[1]);

  dir.Write("Zormon.ini", "[UserDefined]\nUDPCount=-3\nUDP00=c0a80aff\n");
  ReadBroadcastList(path.c_str(), &list);
  EXPECT_EQ(0, list.count);
}

TEST(BroadcastList, SearchReachesEveryListedAddress) {
  PrinterSim first({}), second({});
  ASSERT_TRUE(first.running()) << first.whyNot();
  ASSERT_TRUE(second.running()) << second.whyNot();
  BroadcastList list = {{0, LoopbackListEntry(first.address()), LoopbackListEntry(second.address())},
                        3};
  SOCKET s = CreateBroadcastSocket();
  ASSERT_NE(INVALID_SOCKET, s);
  SendSearchOn(s, list);
  closesocket(s);
  for (const PrinterSim* sim : {&first, &second}) {
    std::vector<std::string> log = sim->WaitLog(1, 3000);
    ASSERT_EQ(1u, log.size()) << sim->address();
    EXPECT_NE(std::string::npos, log[0].find(" search")) << log[0];
  }
}
