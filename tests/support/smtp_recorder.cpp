#include "tests/support/smtp_recorder.h"

#include <stdio.h>

#include "monitor/bounded_text.h"
#include "monitor/win.h"
#include "tests/support/loopback.h"
#include "tests/support/unix_script.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// A word for the shell: single-quoted.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Wine hands a Unix program its arguments split by Windows rules: the
// command goes as one double-quoted argument.
bool StartShell(const std::string& command) {
  std::string line = "/bin/sh -c \"";
  for (char c : command) line += c == '"' ? std::string("\\\"") : std::string(1, c);
  line += "\"";
  return StartUnixProgram("Z:\\bin\\sh", line);
}

std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char c = value[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

}  // namespace

std::string RunUnixCommand(const std::string& command, const std::string& windowsDir,
                           const std::string& unixDir, unsigned ms) {
  static volatile LONG serial = 0;
  std::string name = "run" + std::to_string(InterlockedIncrement(&serial));
  std::string out = unixDir + "/" + name;
  DeleteFileA((windowsDir + "\\" + name + ".done").c_str());
  if (!StartShell("(" + command + ") > " + out + ".out 2> " + out + ".err; touch " + out + ".done"))
    return std::string();
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50))
    if (FileExists(windowsDir + "\\" + name + ".done")) return ReadWholeFile(windowsDir + "\\" + name + ".out");
  return std::string();
}

SmtpRecorder::SmtpRecorder(const SmtpRecorderOptions& options) {
  address_ = UniqueLoopbackAddress();
  char name[64];
  FormatText(name, sizeof name, "zor-smtp-%lu-%s", GetCurrentProcessId(), address_.c_str());
  unixDir_ = std::string("/tmp/") + name;
  windowsDir_ = std::string("Z:\\tmp\\") + name;
  if (!FileExists("Z:\\bin\\sh") || !FileExists("Z:\\usr\\bin\\python3")) {
    whyNot_ = "no /bin/sh or /usr/bin/python3 reachable through drive Z:";
    return;
  }
  CreateDirectoryA(windowsDir_.c_str(), nullptr);
  std::string command = std::string("exec /usr/bin/python3 ") + ZOR_SOURCE_DIR +
                        "/tests/support/smtp_recorder.py " + unixDir_ + " " + address_ + " 25";
  if (!options.user.empty())
    command += " --user " + Quoted(options.user) + " --password " + Quoted(options.password) +
               " --mechanisms " + Quoted(options.mechanisms);
  if (!options.refuseRecipient.empty())
    command += " --refuse-recipient " + Quoted(options.refuseRecipient);
  if (!StartShell(command + " > " + unixDir_ + "/log 2>&1")) {
    whyNot_ = "cannot start /bin/sh";
    return;
  }
  for (int i = 0; i < 300; ++i) {
    if (FileExists(windowsDir_ + "\\ready")) {
      running_ = true;
      return;
    }
    if (FileExists(windowsDir_ + "\\failed")) {
      Sleep(50);
      whyNot_ = ReadWholeFile(windowsDir_ + "\\failed");
      return;
    }
    Sleep(50);
  }
  whyNot_ = "the SMTP recorder gave no sign within 15 s: " + ReadWholeFile(windowsDir_ + "\\log");
}

SmtpRecorder::~SmtpRecorder() {
  if (windowsDir_.empty()) return;
  WriteText(windowsDir_ + "\\stop", "stop\n");
  StartShell("sleep 1; rm -rf " + unixDir_);  // once the recorder has seen the stop
}

int SmtpRecorder::MailCount() const {
  int count = 0;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((windowsDir_ + "\\*.eml").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do ++count;
  while (FindNextFileA(find, &found));
  FindClose(find);
  return count;
}

std::map<std::string, std::string> SmtpRecorder::Report(const std::string& job) const {
  std::map<std::string, std::string> report;
  if (!WriteText(windowsDir_ + "\\job.expected", job)) return report;
  std::string text = RunUnixCommand(std::string("PYTHONIOENCODING=utf-8 /usr/bin/python3 ") +
                                        ZOR_SOURCE_DIR + "/tests/support/mail_report.py " +
                                        unixDir_ + " " + unixDir_ + "/job.expected",
                                    windowsDir_, unixDir_, 60000);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    size_t equals = line.find('=');
    if (equals != std::string::npos) report[line.substr(0, equals)] = Unescape(line.substr(equals + 1));
    at = end + 1;
  }
  return report;
}
