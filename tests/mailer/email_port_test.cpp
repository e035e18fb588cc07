// An E-mail port end to end: a job printed through the monitor's entry
// points reaches the SMTP server as a mail from the real Posteron.exe.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/monitor_fixture.h"
#include "tests/support/smtp_recorder.h"
#include "tests/support/test_files.h"

namespace {


class EmailPortTest : public MonitorTest {};

TEST_F(EmailPortTest, PrintedJobArrivesAsMailAndLeavesNoFiles) {
  SmtpRecorderOptions options;
  options.user = "office";
  options.password = "letmein";
  SmtpRecorder server(options);
  ASSERT_TRUE(server.running()) << server.whyNot();
  PortDefinition port = MailPort("MAILPORT", server.address(), "printer@example.com",
                                 "alice@example.com,bob@example.com");
  port.fromName = "Office Printer";
  port.extra = {{"Subject", "Scanned pages"}, {"Body", "See the attachment."},
                {"AuthType", "1"}, {"AuthID", "office"}, {"AuthPass", "letmein"},
                {"DivideFile", "1"}, {"DivideSize", "8"}};
  ASSERT_TRUE(AddPort(port));

  std::string job;
  for (int i = 0; i < 5000; ++i) job += "%!PS line " + std::to_string(i) + "\n";
  PrintRequest request;
  request.port = "MAILPORT";
  request.jobId = 1007;
  request.data = job;
  PrintReport report = Print(request);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);

  auto mail = server.Report(job);
  EXPECT_GT(atoi(mail["mails"].c_str()), 1) << "divided into parts";
  EXPECT_EQ(mail["messages"], "1");
  EXPECT_EQ(mail["login"], "office");
  EXPECT_EQ(mail["from"], "Office Printer <printer@example.com>");
  EXPECT_EQ(mail["subject"], "Scanned pages");
  EXPECT_EQ(mail["text"], "See the attachment.");
  EXPECT_EQ(mail["attachment_name"], "SMTP007.prn");
  EXPECT_EQ(mail["attachment_identical"], "1");
  EXPECT_FALSE(FileExists(spoolFolder() + "\\~ZOR007.ZOR"));
  EXPECT_FALSE(FileExists(spoolFolder() + "\\~ZOR007.bin")) << "the scrambled password is gone too";
}

}  // namespace

namespace {

TEST(MailSenderInstallTest, PlacesPosteronBesideTheMonitor) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string bin = self;
  bin = bin.substr(0, bin.rfind('\\'));
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "mailer install " + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  MonitorInstall install;
  install.dllPath = folder + "\\ZORMON.DLL";
  std::string error;
  EXPECT_TRUE(InstallMailSender(install, bin, &error)) << error;
  EXPECT_TRUE(FileExists(folder + "\\Posteron.exe"));
  install.dllPath = bin + "\\ZORMON.DLL";
  EXPECT_TRUE(InstallMailSender(install, bin, &error)) << "its own folder: nothing to copy";
  install.dllPath = folder + "\\ZORMON.DLL";
  EXPECT_FALSE(InstallMailSender(install, folder + "\\missing", &error));
  EXPECT_NE(error.find("Posteron.exe"), std::string::npos) << error;
  DeleteFileA((folder + "\\Posteron.exe").c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
