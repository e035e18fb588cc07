#include "mailer/mail_job.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "mailer/exit_codes.h"
#include "mailer/mail_message.h"
#include "mailer/mail_request.h"
#include "mailer/partial_split.h"
#include "mailer/smtp_client.h"
#include "mailer/text_charset.h"
#include "monitor/bounded_text.h"
#include "monitor/password_codec.h"
#include "monitor/win.h"
#include "transport/mail_job_file.h"

namespace {

const size_t kKilobyte = 1024;
const size_t kNoLimit = 0x7FFFFFFF;

// The job's bytes, read front to back, as often as the division needs.
class SpoolFile : public JobSource {
 public:
  explicit SpoolFile(const std::string& path) {
    file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  ~SpoolFile() override { Close(); }
  bool opened() const { return file_ != INVALID_HANDLE_VALUE; }
  bool failed() const { return failed_; }
  bool Rewind() { return SetFilePointer(file_, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }
  void Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  bool Read(uint8_t* buffer, size_t cap, size_t* got) override {
    DWORD n = 0;
    if (!ReadFile(file_, buffer, static_cast<DWORD>(cap), &n, nullptr)) {
      failed_ = true;
      return false;
    }
    *got = n;
    return true;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool failed_ = false;
};

// Reads the job description file whole; a short or missing file is no job.
bool ReadJobDescription(const char* path, MailSettings* mail) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::unique_ptr<uint8_t[]> image(new uint8_t[kMailJobFileSize]);
  DWORD got = 0, total = 0;
  while (total < kMailJobFileSize &&
         ReadFile(file, image.get() + total, static_cast<DWORD>(kMailJobFileSize - total), &got,
                  nullptr) &&
         got > 0)
    total += got;
  CloseHandle(file);
  bool ok = ReadMailJobFile(image.get(), total, mail);
  // The image holds the scrambled password.
  WipeSecret(image.get(), kMailJobFileSize);
  return ok;
}

// Unique enough for ids and boundaries: the time, the process and a tick.
std::string UniqueToken() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  char text[64];
  snprintf(text, sizeof text, "%08lX%08lX.%lX.%lX", now.dwHighDateTime, now.dwLowDateTime,
           GetCurrentProcessId(), GetTickCount());
  return text;
}

std::string MailDate() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  return FormatMailDate(t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond);
}

std::string DomainOf(const std::string& address) {
  size_t at = address.rfind('@');
  return at == std::string::npos || at + 1 == address.size() ? "posteron.invalid"
                                                             : address.substr(at + 1);
}

template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, FieldLength(field, N));
}

MailMessage BuildMessage(const MailSettings& mail, const std::vector<std::string>& recipients) {
  MailMessage message;
  message.charset = CharsetOfCharCode(mail.CharCode);
  SubjectInstructions subject = ReadSubject(Text(mail.Subject));
  message.fromName = ToMailCharset(Text(mail.FromName), message.charset);
  message.fromAddr = Text(mail.FromAddr);
  message.to = recipients;
  message.subject = ToMailCharset(subject.subject, message.charset);
  message.includeText = subject.includeBody;
  if (message.includeText)
    message.text = ToMailCharset(Text(mail.Body) + Text(mail.Signature), message.charset);
  message.date = MailDate();
  std::string token = UniqueToken();
  message.messageId = "<" + Text(mail.JobTag) + "." + token + "@" + DomainOf(message.fromAddr) + ">";
  message.boundary = "=_posteron_" + token;
  message.attachmentName = Text(mail.JobTag) + ".prn";
  return message;
}

// Counts the parts without sending anything.
class PartCounter : public PartWriter {
 public:
  bool BeginPart(int number) override { return number <= kMaxParts; }
  bool Put(const char*, size_t) override { return true; }
  bool EndPart() override { return true; }
};

// How many parts the division needs (*parts), or the exit code that
// stops it: too many parts, or a job that cannot be read.
int CountParts(const MailMessage& message, SpoolFile* job, size_t fragmentBytes, int* parts) {
  PartCounter counter;
  PartialSplitter splitter(fragmentBytes, &counter);
  bool whole = WriteMessage(message, job, &splitter) && splitter.Finish();
  if (job->failed() || !job->Rewind()) return kJobUnreadable;
  if (!whole) return kTooManyParts;  // too many parts, or a line no part can hold
  *parts = splitter.parts();
  return 0;
}

// ANSI text as UTF-8 in place, as SASL wants it (RFC 4616); the wide copy
// on the way is wiped. Text that does not fit stays as it was.
template <size_t N>
void AnsiToUtf8InPlace(char (&text)[N]) {
  wchar_t wide[N];
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, N);
  char utf8[N * 3];
  int bytes = length > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8, sizeof utf8,
                                               nullptr, nullptr)
                         : 0;
  if (bytes > 0 && static_cast<size_t>(bytes) <= N) memcpy(text, utf8, bytes);
  WipeSecret(wide, sizeof wide);
  WipeSecret(utf8, sizeof utf8);
}

// The user and the clear password, only for as long as the client needs them.
std::unique_ptr<SmtpCredentials> ReadCredentials(const MailSettings& mail) {
  std::unique_ptr<SmtpCredentials> credentials(new SmtpCredentials);
  CopyField(credentials->id, mail.AuthID);
  CopyField(credentials->password, mail.AuthPass);
  UnscrambleAuthPass(credentials->password,
                     FieldLength(credentials->password, sizeof credentials->password));
  AnsiToUtf8InPlace(credentials->id);
  AnsiToUtf8InPlace(credentials->password);
  return credentials;
}

// Sends the mail whole, or in parts when the file asks for division.
int Deliver(const MailSettings& mail, const MailMessage& message, SpoolFile* job) {
  std::string partialId;
  size_t fragmentBytes = 0;
  int parts = 0;
  if (mail.DivideFile) {
    partialId = "part." + UniqueToken() + "@" + DomainOf(message.fromAddr);
    // Sizes beyond what a 32-bit count holds are no limit at all.
    uint64_t limit = static_cast<uint64_t>(mail.DivideSize) * kKilobyte;
    fragmentBytes = FragmentCapacity(message, partialId,
                                     limit > kNoLimit ? kNoLimit : static_cast<size_t>(limit),
                                     kMaxParts);
    int code = CountParts(message, job, fragmentBytes, &parts);
    if (code) return code;
  }

  std::unique_ptr<SmtpCredentials> credentials;
  if (mail.AuthType) credentials = ReadCredentials(mail);
  SmtpClient client(message.fromAddr, message.to);
  int code = client.Start(Text(mail.SmtpServer).c_str(), credentials.get());
  credentials.reset();  // wiped as soon as the server has taken them
  if (code == 0) {
    if (mail.DivideFile) {
      client.SetPartHeader(&message, partialId, parts);
      PartialSplitter splitter(fragmentBytes, &client);
      WriteMessage(message, job, &splitter) && splitter.Finish();
    } else if (client.BeginPart(1)) {
      WriteMessage(message, job, &client) && client.EndPart();
    }
    code = job->failed() ? kJobUnreadable : client.failure();
  }
  client.Quit();
  return code;
}

int CheckAddresses(const MailSettings& mail, const std::vector<std::string>& recipients) {
  if (recipients.empty() || !IsMailAddress(Text(mail.FromAddr))) return kAddressWrong;
  for (const std::string& to : recipients)
    if (!IsMailAddress(to)) return kAddressWrong;
  return 0;
}

}  // namespace

int SendMailJob(const char* commandLine) {
  std::string spoolPath;
  char jobPath[MAX_PATH];
  if (!SpoolPathFromCommandLine(commandLine, &spoolPath) ||
      !MailJobFilePath(spoolPath.c_str(), jobPath, sizeof jobPath))
    return kJobUnreadable;

  std::unique_ptr<MailSettings> mail(new MailSettings);
  bool read = ReadJobDescription(jobPath, mail.get());
  if (!read) return kJobUnreadable;
  SpoolFile job(spoolPath);
  if (!job.opened()) return kJobUnreadable;

  std::vector<std::string> recipients = SplitRecipients(
      mail->ToAddr, sizeof mail->ToAddr, mail->SeparatorMap, sizeof mail->SeparatorMap);
  int code = CheckAddresses(*mail, recipients);
  if (code == 0) code = Deliver(*mail, BuildMessage(*mail, recipients), &job);
  WipeSecret(mail->AuthPass, sizeof mail->AuthPass);
  job.Close();
  if (code == kMailSent) {
    // The description holds the (scrambled) password: it goes with the job.
    DeleteFileA(jobPath);
    DeleteFileA(spoolPath.c_str());
  }
  return code;
}
