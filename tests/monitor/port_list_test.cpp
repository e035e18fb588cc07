// The port list as the spooler sees it through the monitor's entry points:
// order, lookup, EnumPorts, adoption, deletion, and network connections.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/monitor_fixture.h"

namespace {

class PortList : public MonitorTest {
 protected:
  PortDefinition Raw(const std::string& name) { return RawPort(name, "127.0.0.1", 9100); }

  BOOL Enum(DWORD level, std::vector<BYTE>* buffer, DWORD size, DWORD* needed,
            DWORD* returned) {
    buffer->assign(size + 16, 0xCC);
    return table().EnumPorts(nullptr, level, size ? buffer->data() : nullptr, size, needed,
                             returned);
  }
};

TEST_F(PortList, LongestNameFirstAndEqualLengthsInTheOrderAdded) {
  for (const char* name : {"AB", "ABCD", "ABC", "XY", "WXYZ"}) ASSERT_TRUE(AddPort(Raw(name)));
  EXPECT_EQ(PortNames(), (std::vector<std::string>{"ABCD", "WXYZ", "ABC", "AB", "XY"}));
  // A fresh start lists them again from the registry, longest first.
  ASSERT_TRUE(Reload());
  EXPECT_EQ(PortNames().size(), 5u);
  EXPECT_EQ(PortNames()[0].size(), 4u);
  EXPECT_EQ(PortNames()[4].size(), 2u);
}

TEST_F(PortList, OpenPortFindsNamesWithOrWithoutTheColon) {
  ASSERT_TRUE(AddPort(Raw("LPT2:")));
  ASSERT_TRUE(AddPort(Raw("X")));
  struct Case {
    const char* asked;
    bool found;
  } cases[] = {{"LPT2", true}, {"lpt2:", true}, {"X:", true}, {"x", true},
               {"LPT2::", true}, {"LPT3", false}, {"LPT", false}, {"", false}};
  for (const Case& c : cases) {
    HANDLE port = nullptr;
    std::string name = c.asked;
    BOOL ok = table().OpenPort(&name[0], &port);
    EXPECT_EQ(ok != FALSE, c.found) << c.asked;
    if (ok) {
      EXPECT_NE(port, nullptr);
      table().ClosePort(port);
    } else {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PORT)) << c.asked;
    }
  }
}

TEST_F(PortList, EnumPortsAnswersWithExactSizesAndLevelTwoFields) {
  ASSERT_TRUE(AddPort(Raw("RAW_A")));
  ASSERT_TRUE(AddPort(LprPort("LPR_B", "10.0.0.1", "lp")));
  for (DWORD level : {1u, 2u}) {
    std::vector<BYTE> buffer;
    DWORD needed = 0, returned = 99;
    ASSERT_FALSE(Enum(level, &buffer, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, 0u);

    // One byte short: the exact size again, and nothing written.
    DWORD again = 0;
    ASSERT_FALSE(Enum(level, &buffer, needed - 1, &again, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    for (BYTE b : buffer) ASSERT_EQ(b, 0xCC) << "level " << level;

    ASSERT_TRUE(Enum(level, &buffer, needed, &again, &returned));
    EXPECT_EQ(returned, 2u);
    for (size_t i = needed; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCC);
    if (level == 1) {
      auto* info = reinterpret_cast<PORT_INFO_1A*>(buffer.data());
      EXPECT_STREQ(info[0].pName, "RAW_A");
      EXPECT_STREQ(info[1].pName, "LPR_B");
    } else {
      auto* info = reinterpret_cast<PORT_INFO_2A*>(buffer.data());
      EXPECT_STREQ(info[0].pPortName, "RAW_A");
      EXPECT_EQ(std::string(info[0].pMonitorName), monitorName());
      EXPECT_STREQ(info[0].pDescription, "VQ-MRD0000000000 Network Printer Raw Port");
      EXPECT_STREQ(info[1].pDescription, "VQ-MRD0000000000 Network Printer LPR Port");
      EXPECT_EQ(info[0].fPortType, DWORD(PORT_TYPE_WRITE));
      EXPECT_EQ(info[0].Reserved, 0u);
    }
  }
}

TEST_F(PortList, UnknownLevelFailsBeforeAnyScan) {
  model().AddConnection("LPT7", "\\\\server\\queue");
  std::vector<BYTE> buffer;
  DWORD needed = 0, returned = 0;
  for (DWORD level : {0u, 3u}) {
    EXPECT_FALSE(Enum(level, &buffer, 4096, &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  }
  EXPECT_EQ(model().EnumerationCount(), 0);
}

TEST_F(PortList, AdoptsAnInstallersKeyWithoutAWizard) {
  ASSERT_TRUE(WritePortKey(MailPort("MAILER", "smtp.example", "me@example", "you@example")));
  EXPECT_TRUE(PortNames().empty());
  char monitor[] = "ignored";
  EXPECT_TRUE(table().AddPort(nullptr, nullptr, monitor));
  ASSERT_EQ(Ports().size(), 1u);
  EXPECT_EQ(Ports()[0].description, "VQ-MRD0000000000 Network Printer E-mail Port");

  // Nothing left to adopt: the wizard comes up without an owner; cancelled,
  // nothing is added.
  dialog_driver::Worker adding([&] {
    SetLastError(0);
    BOOL added = table().AddPort(nullptr, nullptr, monitor);
    return added ? 0LL : (long long)GetLastError();
  });
  HWND wizard = dialog_driver::WaitForDialogWithControl(IDC_WIZ_NEXT);
  ASSERT_NE(wizard, nullptr) << "the wizard shows";
  dialog_driver::ClickButton(wizard, IDCANCEL);
  EXPECT_EQ(adding.Join(), (long long)ERROR_CANCELLED);
  EXPECT_EQ(PortNames().size(), 1u);
}

TEST_F(PortList, DeletePortRemovesEntryAndKeyButNeverAPortInUse) {
  ASSERT_TRUE(AddPort(Raw("RAW_D")));
  std::string name = "RAW_D", unknown = "NOPE";
  EXPECT_FALSE(table().DeletePort(nullptr, nullptr, &unknown[0]));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PORT));

  HANDLE port = nullptr;
  ASSERT_TRUE(table().OpenPort(&name[0], &port));
  EXPECT_FALSE(table().DeletePort(nullptr, nullptr, &name[0]));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_COMMAND));
  EXPECT_EQ(PortNames().size(), 1u);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(name).c_str(), 0, KEY_READ, &key), 0);
  RegCloseKey(key);

  table().ClosePort(port);
  EXPECT_TRUE(table().DeletePort(nullptr, nullptr, &name[0]));
  EXPECT_TRUE(PortNames().empty());
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(name).c_str(), 0, KEY_READ, &key), 0);
}

TEST_F(PortList, SmallEntryPointsAnswerAsTheSpoolerExpects) {
  ASSERT_TRUE(AddPort(Raw("RAW_E")));
  std::string name = "RAW_E";
  HANDLE port = nullptr;
  ASSERT_TRUE(table().OpenPort(&name[0], &port));
  BYTE buffer[8];
  DWORD read = 77;
  EXPECT_TRUE(table().ReadPort(port, buffer, sizeof buffer, &read));
  EXPECT_EQ(read, 0u);
  COMMTIMEOUTS timeouts{};
  EXPECT_FALSE(table().SetPortTimeOuts(port, &timeouts, 0));
  DWORD returned = 0;
  EXPECT_FALSE(table().GetPrinterDataFromPort(port, 0, nullptr, nullptr, 0, nullptr, 0,
                                              &returned))
      << "no job runs";
  EXPECT_EQ(table().OpenPortEx, nullptr);
  table().ClosePort(port);
}

TEST_F(PortList, ConnectedNetworkPrintersComeAndGoWithTheScan) {
  ASSERT_TRUE(AddPort(Raw("RAW_N")));
  model().AddConnection("LPT2", "\\\\server\\queue");
  std::vector<PortRow> rows = Ports();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "RAW_N") << "equal lengths keep the order of adding";
  EXPECT_EQ(rows[1].name, "LPT2:");
  EXPECT_EQ(rows[1].description, "\\\\server\\queue");
  EXPECT_EQ(rows[1].type, DWORD(PORT_TYPE_WRITE | PORT_TYPE_REDIRECTED));
  EXPECT_EQ(model().EnumerationCount(), 1);

  // Within 10 s no second scan starts; the vanished connection stays.
  model().RemoveConnection("LPT2");
  EXPECT_EQ(Ports().size(), 2u);
  EXPECT_EQ(model().EnumerationCount(), 1);

  Sleep(10100);
  EXPECT_EQ(PortNames(), (std::vector<std::string>{"RAW_N"}));
  EXPECT_EQ(model().EnumerationCount(), 2);
}

TEST_F(PortList, AnOverLongConnectionEntryIsListedWithTheOthers) {
  // One entry larger than the scan's first buffer: it gets room, and the
  // connections behind it are not lost.
  std::string remote = "\\\\server\\" + std::string(6000, 'q');
  model().AddConnection("LPT7", remote);
  model().AddConnection("LPT8", "\\\\server\\short");
  std::vector<PortRow> rows = Ports();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "LPT7:");
  EXPECT_EQ(rows[0].description, remote);
  EXPECT_EQ(rows[1].name, "LPT8:");
  EXPECT_EQ(model().EnumerationCount(), 1);
}

TEST_F(PortList, ASlowScanHoldsEnumPortsAtMostThreeSeconds) {
  model().AddConnection("LPT3", "\\\\slow\\queue");
  model().SetEnumerationDelay(4500);
  DWORD start = GetTickCount();
  EXPECT_TRUE(PortNames().empty()) << "answered from the list as it was";
  DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, 2900u);
  EXPECT_LT(waited, 4000u);
  // The late scan lists the port for a later answer.
  Sleep(2500);
  EXPECT_EQ(PortNames(), (std::vector<std::string>{"LPT3:"}));
  EXPECT_EQ(model().EnumerationCount(), 1);
}

TEST_F(PortList, AScanStillRunningKeepsTheMonitorLoadedUntilItEnds) {
  model().AddConnection("LPT5", "\\\\late\\queue");
  model().SetEnumerationDelay(4000);
  EXPECT_TRUE(PortNames().empty());
  // The host lets go of the monitor while the scan is still enumerating.
  Unload();
  EXPECT_NE(GetModuleHandleA(dllPath().c_str()), nullptr) << "the scan holds the module";
  Sleep(2000);
  EXPECT_EQ(model().EnumerationCount(), 1);
  EXPECT_EQ(GetModuleHandleA(dllPath().c_str()), nullptr) << "and lets it go when done";
}

TEST_F(PortList, AVanishedConnectionInUseStaysUntilItIsFree) {
  model().AddConnection("LPT4", "\\\\server\\busy");
  ASSERT_EQ(PortNames(), (std::vector<std::string>{"LPT4:"}));
  std::string name = "LPT4";
  HANDLE port = nullptr;
  ASSERT_TRUE(table().OpenPort(&name[0], &port));
  model().RemoveConnection("LPT4");
  Sleep(10100);
  std::vector<PortRow> rows = Ports();
  ASSERT_EQ(rows.size(), 1u) << "an open handle keeps the record";
  EXPECT_EQ(rows[0].type, DWORD(PORT_TYPE_WRITE)) << "no longer a network port";
  table().ClosePort(port);
}

}  // namespace
