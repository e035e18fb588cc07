// spoolhost's search commands as a user runs them: the search without a
// window lists every distinct simulated device, and query-server prints a
// print server's port names.
#include <gtest/gtest.h>

#include <string>

#include "discovery/discovery_protocol.h"
#include "monitor/win.h"
#include "tests/support/loopback.h"
#include "tests/support/printer_sim.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Runs the command line; its exit code, with its standard output in *out.
int RunProgram(std::string commandLine, std::string* out) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return -1;
  }
  char chunk[4096];
  DWORD n;
  while (ReadFile(readEnd, chunk, sizeof chunk, &n, nullptr) && n > 0) out->append(chunk, n);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}

}  // namespace

TEST(SpoolhostSearch, ListsDistinctDevicesAndQueriesAPrintServer) {
  std::string device = UniqueLoopbackAddress();
  PrinterSim sim({"--device", device, "00:80:92:00:00:01", "LX-300 Series",
                  "--device", "192.168.1.9", "00:80:92:00:00:02", "PS-1000 Server",
                  "--device", "192.168.1.99", "00:80:92:00:00:02", "PS-1000 Server",
                  "--duplicate", "--segment", "4"});
  ASSERT_TRUE(sim.running()) << sim.whyNot();

  // A copy of the monitor with a key of its own, installed as a user does.
  std::string bin = ui_test::ProgramDir();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = std::string(temp) + "zor_search_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string dll = dir + "\\T12MON.DLL";
  ASSERT_TRUE(CopyFileA((bin + "\\ZORMON.DLL").c_str(), dll.c_str(), FALSE));
  std::string host = "\"" + bin + "\\spoolhost.exe\" --monitor \"" + dll + "\" ";
  std::string out;
  ASSERT_EQ(0, RunProgram(host + "install", &out)) << out;
  char entry[9];
  FormatBroadcastEntry(LoopbackListEntry(sim.address()), entry);
  std::string ini = dir + "\\Zormon.ini";
  WritePrivateProfileStringA("UserDefined", "UDPCount", "1", ini.c_str());
  WritePrivateProfileStringA("UserDefined", "UDP00", entry, ini.c_str());

  out.clear();
  EXPECT_EQ(0, RunProgram(host + "search --list --seconds 1", &out));
  EXPECT_NE(std::string::npos, out.find(device)) << out;
  EXPECT_NE(std::string::npos, out.find("00:80:92:00:00:01  LX-300 Series")) << out;
  EXPECT_NE(std::string::npos, out.find("192.168.1.9 ")) << out;
  EXPECT_EQ(std::string::npos, out.find("192.168.1.99")) << "the same MAC address twice\n" << out;
  EXPECT_NE(std::string::npos, out.find("2 devices found")) << out;

  out.clear();
  EXPECT_EQ(0, RunProgram(host + "query-server " + device, &out));
  EXPECT_NE(std::string::npos, out.find("port names: LPT1 COM1")) << out;

  DeleteFileA(ini.c_str());
  DeleteFileA(dll.c_str());
  RemoveDirectoryA(dir.c_str());
}
