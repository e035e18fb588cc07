// The recording SMTP server (Debian's aiosmtpd, tests/support/smtp_recorder.py)
// on a loopback address of this process's own, port 25, started for one
// test and stopped when it goes; and what a mail program makes of the
// mails that arrived (tests/support/mail_report.py: partial messages
// joined, headers decoded, the attachment compared with the job).
#pragma once
#include <map>
#include <string>

struct SmtpRecorderOptions {
  std::string user;  // non-empty: AUTH demanded with this user and password
  std::string password;
  std::string mechanisms = "PLAIN,LOGIN";  // what the server offers
  std::string refuseRecipient;             // recipients containing this get 550
};

class SmtpRecorder {
 public:
  explicit SmtpRecorder(const SmtpRecorderOptions& options = SmtpRecorderOptions());
  ~SmtpRecorder();
  bool running() const { return running_; }
  const std::string& whyNot() const { return whyNot_; }
  const char* address() const { return address_.c_str(); }
  // The mails received so far.
  int MailCount() const;
  // Key/value report of what arrived ("mails", "subject", "attachment_identical", ...),
  // the attachment compared with job. Empty when the report could not be made.
  std::map<std::string, std::string> Report(const std::string& job) const;

 private:
  std::string address_, unixDir_, windowsDir_, whyNot_;
  bool running_ = false;
};

// Runs a Unix command line through /bin/sh and waits (at most ms) for it to
// finish; its standard output. Unix programs started from Wine give no exit
// status, so the command's end is seen in a file.
std::string RunUnixCommand(const std::string& command, const std::string& windowsDir,
                           const std::string& unixDir, unsigned ms);
