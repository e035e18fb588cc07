// The E-mail port's transport: the job is already in the spool file; write
// the job description file beside it and let the mail sender program mail
// both. The program's exit code is the result.
#include <stdlib.h>

#include "monitor/bounded_text.h"
#include "monitor/error_kinds.h"
#include "monitor/error_prompt.h"
#include "monitor/job_outcome.h"
#include "monitor/job_status.h"
#include "monitor/monitor_names.h"
#include "monitor/spool_copy.h"
#include "transport/mail_job_file.h"
#include "transport/transports.h"
#include "ui/shared/mail_body_dialog.h"

namespace {

const DWORD kPollMs = 1000;
const char kSubjectMarker[] = "%%ZORPRINT%%";

void PrepareMailJob(Port* port, DWORD jobId) {
  MailSettings* mail = port->mail;
  // A body written per job is asked for now, before the job is collected;
  // a cancelled editor sends the job without a printed body.
  if (!mail->NoPrint && mail->EditBody && !EditMailBody(nullptr, mail)) mail->NoPrint = 1;
  AppendText(mail->Subject, kSubjectMarker);
  if (mail->NoPrint) AppendText(mail->Subject, kNoPrintMarker);
  FormatText(mail->JobTag, sizeof mail->JobTag, "SMTP%03u", static_cast<unsigned>(jobId % 1000));
}

// The mail sender reads the whole job from the spool copy, after the job.
bool AlwaysAtEnd(const Port*, bool) { return true; }

// The copy stays for the mail sender, and for its retry when mailing fails.
void KeepForMailSender(Port* port, const char* path) { CopyText(port->mail->SpoolFilePath, path); }

bool WriteJobFile(HANDLE file, MailSettings* mail) {
  PrepareMailSettingsForFile(mail);
  uint8_t* image = static_cast<uint8_t*>(malloc(kMailJobFileSize));
  if (!image) return false;
  BuildMailJobFile(*mail, image);
  DWORD written = 0;
  bool ok = WriteFile(file, image, kMailJobFileSize, &written, nullptr) &&
            written == kMailJobFileSize;
  free(image);
  return ok;
}

// Starts the program and waits for its exit code; false when it cannot start.
bool RunMailSender(const char* spoolPath, uint32_t* exitCode) {
  char installPath[260];
  char program[MAX_PATH + 1];
  char commandLine[MAX_PATH + 512];
  // The spool path and the monitor name are the monitor's own; the program
  // takes them unquoted, spaces and all.
  if (!ReadInstallPath(installPath, sizeof installPath) ||
      !FormatText(program, sizeof program, "%s\\Posteron.exe", installPath) ||
      !FormatText(commandLine, sizeof commandLine, "Posteron.exe /A%s /P%s", spoolPath,
                  MonitorName()))
    return false;

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;

  DWORD code = STILL_ACTIVE;
  do {
    WaitForSingleObject(process.hProcess, kPollMs);
    // A process whose exit code cannot be read would be polled forever.
    if (!GetExitCodeProcess(process.hProcess, &code)) code = kMailSenderNotStarted;
  } while (code == STILL_ACTIVE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  *exitCode = code;
  return true;
}

}  // namespace

bool MailSend(Port* port, const uint8_t*, uint32_t length, uint32_t* taken) {
  // Called once at the end of the job; the bytes are all in the spool file.
  if (taken) *taken = length;
  MailSettings* mail = port->mail;
  mail->SpoolFilePath[sizeof mail->SpoolFilePath - 1] = '\0';

  char jobFilePath[260];
  if (!MailJobFilePath(mail->SpoolFilePath, jobFilePath, sizeof jobFilePath)) return false;
  HANDLE jobFile = CreateFileA(jobFilePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (jobFile == INVALID_HANDLE_VALUE) return false;
  // A short job file would mail wrong settings: give up the same way.
  bool written = WriteJobFile(jobFile, mail);
  CloseHandle(jobFile);
  if (!written) return false;

  // The program opens the spool file itself; ours holds it without sharing.
  CloseSpoolCopy(port);

  uint32_t exitCode = 0;
  if (!RunMailSender(mail->SpoolFilePath, &exitCode)) {
    port->ErrorKind = kMailSenderNotStarted;  // no message: nothing was tried
    return false;
  }
  port->ErrorKind = exitCode;
  if (exitCode == 0) return true;
  // Mail is not sent twice: whatever the user answers, the job ends here.
  TransmissionErrorPrompt(port);
  return false;
}

namespace {

bool MailWholeJob(Port* port) {
  // A job deleted while it was spooled is not mailed in part.
  if (JobIsDeletingNow(port)) {
    FailJob(port, JF_DELETED);
    return false;
  }
  uint32_t taken = 0;
  return MailSend(port, nullptr, 0, &taken);
}

// The mail sender had the whole file: a deletion after it no longer matters.
bool MailedWhole(Port*) { return true; }

}  // namespace

const Transport kMailTransport = {
    PrepareMailJob,     // Prepare
    AlwaysAtEnd,        // SendsAtEnd
    nullptr,            // OpenDestination
    KeepForMailSender,  // KeepSpoolCopy
    MailSend,           // Write
    nullptr,            // WriteFailed: a mail job never streams
    MailWholeJob,       // SendWhole
    nullptr,            // FinishPending
    nullptr,            // Finish
    nullptr,            // Abort
    MailedWhole,        // CheckDelivered
};
