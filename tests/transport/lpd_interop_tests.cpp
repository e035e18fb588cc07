// LPR jobs into the system's real line printer daemon: what it prints
// must be the document, byte for byte.
#include <gtest/gtest.h>

#include "monitor/bounded_text.h"
#include "tests/support/real_lpd.h"
#include "tests/transport/transport_fixture.h"
#include "transport/socket_layer.h"
#include "transport/transports.h"

namespace {
struct LpdInterop : testing::Test {
  void SetUp() override {
    if (!lpd.running()) GTEST_SKIP() << "no line printer daemon: " << lpd.whyNot();
  }
  RealLpd lpd;
  FakeSpooler spooler;
};

// Hands the document over in the pipeline's 16384-byte blocks.
bool PrintDocument(Port* port, const std::string& document) {
  for (size_t at = 0; at < document.size(); at += 16384) {
    size_t piece = document.size() - at < 16384 ? document.size() - at : 16384;
    if (!LprWrite(port, reinterpret_cast<const uint8_t*>(document.data()) + at, piece, nullptr))
      return false;
  }
  return true;
}
}  // namespace

TEST_F(LpdInterop, DaemonPrintsTheDocumentByteForByte) {
  spooler.job.user = "root";
  spooler.job.document = "interop\ntest";
  TestPort port(PM_LPR, lpd.address(), 1234);
  CopyText(port->lpr->PortName, "zq");
  port->lpr->NonRFCPorts = 0;  // the daemon insists on a privileged port
  port->printer = spooler.printer();
  std::string document = PatternBytes(300000, 5);
  port->jobSize = document.size();
  ASSERT_TRUE(PrintDocument(port.get(), document)) << "ErrorKind " << port->ErrorKind;
  EXPECT_EQ(INVALID_SOCKET, port->socket);
  std::string printed = lpd.WaitOutput(document.size(), 15000);
  EXPECT_EQ(document.size(), printed.size());
  EXPECT_TRUE(printed == document);
}

TEST_F(LpdInterop, UnknownQueueIsRefusedWith201) {
  TestPort port(PM_LPR, lpd.address());
  CopyText(port->lpr->PortName, "nosuchqueue");
  port->jobSize = 3;
  EXPECT_FALSE(LprWrite(port.get(), reinterpret_cast<const uint8_t*>("abc"), 3, nullptr));
  EXPECT_EQ(201u, port->ErrorKind);
}
