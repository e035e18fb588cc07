// Posteron.exe, the mail sender program of E-mail ports:
//   Posteron.exe /A<spool file> /P<monitor name>
// A GUI program without a window, so that no console flashes up when the
// monitor starts it; its exit code is the whole answer.
#include "mailer/exit_codes.h"
#include "mailer/mail_job.h"
#include "monitor/win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return kServerNoAnswer;
  int code = SendMailJob(GetCommandLineA());
  WSACleanup();
  return code;
}
