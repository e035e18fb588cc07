// What the mail sender program answers the monitor: its exit code is the
// port's error kind, and each value names the failure the user is told of.
#pragma once

enum MailExitCode : int {
  kMailSent = 0,
  kServerNoAnswer = 21,      // no connection, no reply in time, or the server hung up
  kServerError = 22,         // a 4xx/5xx reply
  kProtocolError = 23,       // a reply that is not SMTP, or one the dialogue cannot use
  kAddressWrong = 24,        // a recipient or the sender refused, or not an address at all
  kJobUnreadable = 25,       // the command line, job description or spool file is unusable
  kAuthFailed = 30,          // the server refused the credentials or offers no usable AUTH
  kTooManyParts = 40,        // the division would need more than kMaxParts mails
};

const int kMaxParts = 200;
