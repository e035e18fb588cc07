// The LPR client: the exact bytes of a job at a recording daemon, the
// daemon's refusals, time-outs that keep the connection, and the
// privileged source ports.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/support/fake_lpd.h"
#include "tests/support/loopback.h"
#include "tests/transport/transport_fixture.h"
#include "transport/lpr_protocol.h"
#include "transport/socket_layer.h"
#include "transport/transports.h"

namespace {
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string LocalHost() {
  char host[kLprHostCap] = "";
  gethostname(host, sizeof(host));
  return host;
}

// Hands the document to LprWrite in the given pieces, as the pipeline does.
bool WritePieces(Port* port, const std::string& document, const std::vector<size_t>& pieces) {
  size_t at = 0;
  for (size_t piece : pieces) {
    if (!LprWrite(port, Bytes(document) + at, piece, nullptr)) return false;
    at += piece;
  }
  return true;
}

struct LprJobTest : testing::Test {
  FakeSpooler spooler;
};
}  // namespace

TEST(LprProtocol, FileNamesCarryTheJobNumberInThreeDigits) {
  struct Case {
    uint32_t jobId;
    const char* control;
    const char* data;
  } cases[] = {{1234, "\x02" "52 cfA234zhost\n", "\x03" "1000 dfA234zhost\n"},
               {7, "\x02" "52 cfA007zhost\n", "\x03" "1000 dfA007zhost\n"}};
  for (const Case& c : cases) {
    char command[64];
    ASSERT_NE(0u, FormatControlFileCommand(command, sizeof(command), 52, c.jobId, "zhost"));
    EXPECT_STREQ(c.control, command);
    ASSERT_NE(0u, FormatDataFileCommand(command, sizeof(command), 1000, false, c.jobId, "zhost"));
    EXPECT_STREQ(c.data, command);
  }
  char command[64];
  FormatDataFileCommand(command, sizeof(command), 1000, true, 7, "zhost");
  EXPECT_STREQ("\x03" "125899906843000 dfA007zhost\n", command);
}

TEST(LprProtocol, ControlFileHasSixLinesOfExactLength) {
  char file[256];
  size_t length = BuildControlFile(file, sizeof(file), "zhost", "alice", "report.txt", 1234);
  EXPECT_EQ(std::string("Hzhost\nPalice\nJreport.txt\nfdfA234zhost\nUdfA234zhost\nNreport.txt\n"),
            std::string(file, length));
  EXPECT_EQ(length, ControlFileLength("zhost", "alice", "report.txt"));
  EXPECT_EQ(0u, BuildControlFile(file, length, "zhost", "alice", "report.txt", 1234))
      << "no room for the terminator";
}

TEST(LprProtocol, NamesCannotAddLinesOrOverrunTheirLimits) {
  char user[kLprUserMax + 1];
  SanitizeControlValue(user, kLprUserMax, "eve\nUdfA001host\r\x01\x7f");
  EXPECT_STREQ("eve_UdfA001host___", user);
  std::string longName(500, 'x');
  char document[kLprDocumentMax + 1];
  SanitizeControlValue(document, kLprDocumentMax, longName.c_str());
  EXPECT_EQ(kLprDocumentMax, strlen(document));
  SanitizeControlValue(user, kLprUserMax, longName.c_str());
  EXPECT_EQ(kLprUserMax, strlen(user));
  SanitizeControlValue(user, kLprUserMax, nullptr);
  EXPECT_STREQ("", user);
}

TEST_F(LprJobTest, ThousandBytesInThreePiecesGiveTheExactWireBytes) {
  FakeLpd lpd;
  ASSERT_TRUE(lpd.listening());
  spooler.job.user = "alice";
  spooler.job.document = "Quarterly\nUdfA007evil";
  TestPort port(PM_LPR, lpd.address(), 7);
  port->printer = spooler.printer();
  port->jobSize = 1000;
  std::string document = PatternBytes(1000);

  ASSERT_TRUE(LprWrite(port.get(), Bytes(document), 400, nullptr));
  EXPECT_NE(0u, port->flags & PF_CONNECTED);
  EXPECT_NE(INVALID_SOCKET, port->socket);
  EXPECT_EQ(400u, port->sentBytes);
  ASSERT_TRUE(WritePieces(port.get(), document.substr(400), {400, 200}));
  EXPECT_EQ(1000u, port->sentBytes);
  EXPECT_EQ(INVALID_SOCKET, port->socket);
  EXPECT_EQ(0u, port->flags & PF_CONNECTED);

  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  LpdJob job = lpd.jobs()[0];
  std::string host = LocalHost();
  std::string control = "H" + host + "\nPalice\nJQuarterly_UdfA007evil\nfdfA007" + host +
                        "\nUdfA007" + host + "\nNQuarterly_UdfA007evil\n";
  std::string expected = "\x02lp\n\x02" + std::to_string(control.size()) + " cfA007" + host +
                         "\n" + control + std::string(1, '\0') + "\x03" "1000 dfA007" + host +
                         "\n" + document + std::string(1, '\0');
  EXPECT_EQ(expected, job.wire);
  EXPECT_TRUE(job.endOfData);
  EXPECT_FALSE(job.reset) << "a complete job ends with a normal close";
  EXPECT_GE(job.peerPort, 721);
  EXPECT_LE(job.peerPort, 731);
}

TEST_F(LprJobTest, JobWithoutPrinterSendsEmptyNames) {
  FakeLpd lpd;
  TestPort port(PM_LPR, lpd.address(), 1234);
  port->jobSize = 10;
  ASSERT_TRUE(LprWrite(port.get(), Bytes("0123456789"), 10, nullptr));
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  std::string host = LocalHost();
  EXPECT_EQ("H" + host + "\nP\nJ\nfdfA234" + host + "\nUdfA234" + host + "\nN\n",
            lpd.jobs()[0].control);
}

TEST_F(LprJobTest, NonByteCountAnnouncesTheUnknownLengthAndEndsByClosing) {
  FakeLpd lpd;
  TestPort port(PM_LPR, lpd.address(), 7);
  port->lpr->NonByteCount = 1;
  std::string document = PatternBytes(50000);
  ASSERT_TRUE(WritePieces(port.get(), document, {20000, 30000}));
  EXPECT_NE(INVALID_SOCKET, port->socket) << "the job's end closes the connection";
  EXPECT_FALSE(lpd.WaitEnded(1, 300));
  CloseSocket(port.get(), &port->socket, false);  // as the end of the job does
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  LpdJob job = lpd.jobs()[0];
  EXPECT_EQ("\x03" "125899906843000 dfA007" + LocalHost() + "\n", job.dataCommand);
  EXPECT_EQ(document, job.data);
  EXPECT_FALSE(job.endOfData);
  EXPECT_FALSE(job.reset);
}

TEST_F(LprJobTest, RefusedQueueIs201AndNoControlFileIsSent) {
  LpdScript refusing;
  refusing.queueAck = 1;
  FakeLpd lpd(refusing);
  TestPort port(PM_LPR, lpd.address());
  port->jobSize = 10;
  EXPECT_FALSE(LprWrite(port.get(), Bytes("0123456789"), 10, nullptr));
  EXPECT_EQ(201u, port->ErrorKind);
  EXPECT_EQ(INVALID_SOCKET, port->socket);
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  EXPECT_EQ("\x02lp\n", lpd.jobs()[0].wire);
}

TEST_F(LprJobTest, RefusedEndOfDataIs200WithTheEndPending) {
  LpdScript refusing;
  refusing.endOfDataAck = 1;
  FakeLpd lpd(refusing);
  TestPort port(PM_LPR, lpd.address());
  port->jobSize = 10;
  EXPECT_FALSE(LprWrite(port.get(), Bytes("0123456789"), 10, nullptr));
  EXPECT_EQ(200u, port->ErrorKind);
  EXPECT_EQ(1u, port->endPending);
  EXPECT_EQ(INVALID_SOCKET, port->socket);
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  EXPECT_TRUE(lpd.jobs()[0].reset) << "a failed job is aborted, never ended normally";
}

TEST_F(LprJobTest, UnansweredEndOfDataKeepsTheConnectionForFinishPending) {
  LpdScript silent;
  silent.answerEndOfData = false;
  FakeLpd lpd(silent);
  TestPort port(PM_LPR, lpd.address());
  port->CmdTmout = 300;
  port->jobSize = 10;
  EXPECT_FALSE(LprWrite(port.get(), Bytes("0123456789"), 10, nullptr));
  EXPECT_EQ(2u, port->ErrorKind);
  EXPECT_EQ(1u, port->endPending);
  ASSERT_NE(INVALID_SOCKET, port->socket);
  lpd.AnswerEndOfData();
  EXPECT_TRUE(LprFinishPending(port.get()));
  EXPECT_EQ(0u, port->endPending);
  EXPECT_EQ(INVALID_SOCKET, port->socket);
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  EXPECT_EQ("0123456789", lpd.jobs()[0].data);
  EXPECT_FALSE(lpd.jobs()[0].reset);
}

TEST_F(LprJobTest, DataTimeOutKeepsTheConnectionAndTheRetryGoesOnWhereItStopped) {
  LpdScript stalling;
  stalling.stallAfterData = 65536;
  FakeLpd lpd(stalling);
  TestPort port(PM_LPR, lpd.address());
  port->DatTmout = 500;
  std::string document = PatternBytes(32 << 20);
  port->jobSize = document.size();
  EXPECT_FALSE(LprWrite(port.get(), Bytes(document), document.size(), nullptr));
  EXPECT_EQ(2u, port->ErrorKind);
  ASSERT_NE(INVALID_SOCKET, port->socket);
  EXPECT_NE(0u, port->flags & PF_CONNECTED);
  uint32_t sent = port->sentBytes;
  ASSERT_GT(sent, 0u);
  ASSERT_LT(sent, document.size());
  lpd.Resume();
  ASSERT_TRUE(LprWrite(port.get(), Bytes(document) + sent, document.size() - sent, nullptr));
  ASSERT_TRUE(lpd.WaitEnded(1, 10000));
  EXPECT_EQ(1u, lpd.jobs().size());
  EXPECT_TRUE(lpd.jobs()[0].data == document);
  EXPECT_TRUE(lpd.jobs()[0].endOfData);
}

TEST_F(LprJobTest, RefusedConnectionIs203) {
  TestPort port(PM_LPR, UniqueLoopbackAddress());
  port->jobSize = 10;
  EXPECT_FALSE(LprWrite(port.get(), Bytes("0123456789"), 10, nullptr));
  EXPECT_EQ(203u, port->ErrorKind);
  EXPECT_EQ(INVALID_SOCKET, port->socket);
}

TEST_F(LprJobTest, BusySourcePortsFallBackToAnyPortOnlyWithNonRFCPorts) {
  std::vector<SOCKET> held;
  for (uint16_t p = 721; p <= 731; ++p) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(p);
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)))
        << "source port " << p << " is taken outside this test";
    held.push_back(s);
  }
  FakeLpd lpd;
  for (uint32_t nonRfc : {1u, 0u}) {
    SCOPED_TRACE(nonRfc);
    TestPort port(PM_LPR, lpd.address());
    port->lpr->NonRFCPorts = nonRfc;
    port->jobSize = 10;
    DWORD start = GetTickCount();
    bool ok = LprWrite(port.get(), Bytes("0123456789"), 10, nullptr);
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 1000u) << "eleven busy ports, 100 ms apart";
    if (nonRfc) {
      ASSERT_TRUE(ok);
      ASSERT_TRUE(lpd.WaitEnded(1, 5000));
      uint16_t from = lpd.jobs()[0].peerPort;
      EXPECT_TRUE(from < 721 || from > 731) << from;
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(202u, port->ErrorKind);
      Sleep(200);
      EXPECT_EQ(1u, lpd.jobs().size()) << "no connection was made";
    }
  }
  for (SOCKET s : held) closesocket(s);
}
