// MailSend against a stand-in mail sender program: the files it is handed,
// its command line, and how its exit code ends the job.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "monitor/monitor_names.h"
#include "tests/support/dialog_driver.h"
#include "monitor/win.h"
#include "transport/mail_job_file.h"
#include "transport/transports.h"
#include "tests/support/test_files.h"

namespace {

using dialog_driver::Worker;

// The shipped messages under a caption of this test's own, so that
// message boxes of tests running beside it are never taken for ours.
const char kMessageCaption[] = "Mail Sender Test Message";

std::string Directory(const std::string& path) { return path.substr(0, path.rfind('\\')); }

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (file != INVALID_HANDLE_VALUE) {
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
}


void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(dir.c_str());
}

class MailSendTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildMonitorNames();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    root_ = std::string(temp) + "mail_send_" + std::to_string(GetCurrentProcessId());
    install_ = root_ + "\\install dir";  // spaces reach the program unquoted
    spoolDir_ = root_ + "\\spool";
    record_ = root_ + "\\record";
    for (const std::string& dir : {root_, install_, spoolDir_, record_})
      ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string fake = Directory(self) + "\\fake_posteron.exe";
    ASSERT_TRUE(CopyFileA(fake.c_str(), (install_ + "\\Posteron.exe").c_str(), FALSE)) << fake;
    SetInstallPath(install_);
    std::string messages = ReadWholeFile(Directory(self) + "\\XALMES.INI");
    size_t title = messages.find("TITLE=");
    ASSERT_NE(std::string::npos, title);
    messages.replace(title, messages.find('\n', title) - title,
                     std::string("TITLE=") + kMessageCaption);
    WriteBytes(install_ + "\\XALMES.INI", messages);

    mail_ = std::make_unique<MailSettings>();
    memset(mail_.get(), 0, sizeof *mail_);
    strcpy(mail_->SmtpServer, "127.0.0.1");
    strcpy(mail_->FromAddr, "printer@example.com");
    strcpy(mail_->ToAddr, "a@example.com,b@example.com");
    strcpy(mail_->Subject, "Scan%%ZORPRINT%%");
    strcpy(mail_->Body, "Body text");
    strcpy(mail_->JobTag, "SMTP005");
    mail_->DivideSize = 50;
    memset(&port_, 0, sizeof port_);
    port_.PrintMode = PM_MAIL;
    port_.mail = mail_.get();
    port_.file = INVALID_HANDLE_VALUE;
    spoolPath_ = spoolDir_ + "\\~ZOR005.ZOR";
  }

  void TearDown() override {
    if (port_.file != INVALID_HANDLE_VALUE) CloseHandle(port_.file);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MonitorKey(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, "InstallPath");
      RegCloseKey(key);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, MonitorKey());  // only when nothing else lives there
    RemoveTree(root_);
  }

  void SetInstallPath(const std::string& path) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, MonitorKey(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
  }

  void ScriptProgram(int exitCode, int delayMs = 0) {
    std::string ini = install_ + "\\Posteron.ini";
    WritePrivateProfileStringA("Posteron", "Record", record_.c_str(), ini.c_str());
    WritePrivateProfileStringA("Posteron", "Exit", std::to_string(exitCode).c_str(), ini.c_str());
    WritePrivateProfileStringA("Posteron", "DelayMs", std::to_string(delayMs).c_str(), ini.c_str());
  }

  // What the job pipeline leaves behind: the spool file, open without
  // sharing and holding the job, its path in the mail settings.
  void SpoolJob(const std::string& bytes) {
    port_.file = CreateFileA(spoolPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, port_.file);
    DWORD written;
    WriteFile(port_.file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    strcpy(mail_->SpoolFilePath, spoolPath_.c_str());
  }

  bool Send() {
    uint32_t taken = 12345;
    bool ok = MailSend(&port_, nullptr, 0, &taken);
    EXPECT_EQ(0u, taken);
    return ok;
  }

  // Sends on a thread of its own, answering any message box; the texts of
  // the boxes that showed.
  std::vector<std::string> SendAnsweringMessages(bool* result) {
    std::vector<std::string> shown;
    Worker send([this] { return Send(); });
    while (!send.Done()) {
      HWND box = dialog_driver::FindVisibleDialog(kMessageCaption);
      if (!box) {
        Sleep(50);
        continue;
      }
      shown.push_back(dialog_driver::MessageText(box));
      dialog_driver::ClickButton(box, IDOK);
      dialog_driver::WaitUntilClosed(box);
    }
    *result = send.Join() != 0;
    return shown;
  }

  std::string root_, install_, spoolDir_, record_, spoolPath_;
  std::unique_ptr<MailSettings> mail_;
  Port port_;
};

TEST_F(MailSendTest, HandsSpoolAndJobFileToTheProgramAndEndsSilentlyOnSuccess) {
  ScriptProgram(0);
  SpoolJob("%!PS job bytes");
  ASSERT_TRUE(Send());
  EXPECT_EQ(0u, port_.ErrorKind);
  EXPECT_EQ(INVALID_HANDLE_VALUE, port_.file);

  EXPECT_EQ("Posteron.exe /A" + spoolPath_ + " /P" + MonitorName(),
            ReadWholeFile(record_ + "\\cmdline.txt"));
  EXPECT_EQ("mail_te Network Printer Port", std::string(MonitorName()));
  // The program could open the spool file: the monitor had let go of it.
  EXPECT_EQ("%!PS job bytes", ReadWholeFile(record_ + "\\spool.ZOR"));

  std::string job = ReadWholeFile(record_ + "\\job.bin");
  ASSERT_EQ(kMailJobFileSize, job.size());
  EXPECT_STREQ("127.0.0.1", job.c_str() + 0);
  EXPECT_STREQ("a@example.com,b@example.com,", job.c_str() + 354);
  EXPECT_STREQ(",,", job.c_str() + 6854);
  EXPECT_STREQ("Scan%%ZORPRINT%%", job.c_str() + 7055);
  EXPECT_STREQ("Body text\r\n", job.c_str() + 7121);
  EXPECT_EQ(std::string("\x32\0\0\0", 4), job.substr(9195, 4));
  EXPECT_STREQ("SMTP005", job.c_str() + 9207);

  // Job 5's files lie side by side, and the monitor removed neither.
  EXPECT_TRUE(FileExists(spoolDir_ + "\\~ZOR005.ZOR"));
  EXPECT_EQ(job, ReadWholeFile(spoolDir_ + "\\~ZOR005.bin"));
}

TEST_F(MailSendTest, FailingExitCodeBecomesTheErrorKindWithItsMessageOnce) {
  struct Case {
    int exitCode;
    int delayMs;  // longer than one poll: the monitor waits on
    const char* message;
  } cases[] = {
      {24, 0, "A mail address is wrong."},
      {40, 1500, nullptr},
      {0, 1500, nullptr},
  };
  char overDivision[512];
  GetPrivateProfileStringA("MESSAGE", "IDS_SMTP_OVER_DIVISION", "", overDivision,
                           sizeof overDivision, (install_ + "\\XALMES.INI").c_str());
  ASSERT_NE('\0', overDivision[0]);
  cases[1].message = overDivision;

  for (const Case& c : cases) {
    ScriptProgram(c.exitCode, c.delayMs);
    SpoolJob("job");
    port_.ErrorKind = 77;
    bool sent = false;
    std::vector<std::string> shown = SendAnsweringMessages(&sent);
    EXPECT_EQ(c.exitCode == 0, sent) << c.exitCode;
    EXPECT_EQ(static_cast<uint32_t>(c.exitCode), port_.ErrorKind);
    EXPECT_EQ("job", ReadWholeFile(record_ + "\\spool.ZOR"));
    if (c.exitCode == 0) {
      EXPECT_TRUE(shown.empty()) << shown.front();
    } else {
      ASSERT_EQ(1u, shown.size()) << c.exitCode;
      // The box shows the message's first line up to its line break.
      EXPECT_EQ(0u, shown[0].find(std::string(c.message).substr(0, 20))) << shown[0];
    }
    DeleteFileA((record_ + "\\spool.ZOR").c_str());
  }
}

TEST_F(MailSendTest, ProgramThatCannotStartGivesErrorKind25WithoutMessage) {
  SpoolJob("job");
  DeleteFileA((install_ + "\\Posteron.exe").c_str());
  bool sent = true;
  EXPECT_TRUE(SendAnsweringMessages(&sent).empty());
  EXPECT_FALSE(sent);
  EXPECT_EQ(25u, port_.ErrorKind);
  // The job file was written and the spool file let go before the attempt.
  EXPECT_EQ(INVALID_HANDLE_VALUE, port_.file);
  EXPECT_EQ(kMailJobFileSize, ReadWholeFile(spoolDir_ + "\\~ZOR005.bin").size());
}

TEST_F(MailSendTest, JobFileThatCannotBeCreatedEndsQuietly) {
  ScriptProgram(0);
  SpoolJob("job");
  // A job file held open elsewhere without sharing cannot be created anew.
  HANDLE held = CreateFileA((spoolDir_ + "\\~ZOR005.bin").c_str(), GENERIC_READ | GENERIC_WRITE,
                            0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  port_.ErrorKind = 77;
  EXPECT_FALSE(Send());
  CloseHandle(held);
  EXPECT_EQ(77u, port_.ErrorKind);
  EXPECT_FALSE(FileExists(record_ + "\\cmdline.txt")) << "the program ran";
}

}  // namespace
