// The mail made of a print job (RFC 5322 with MIME): the sender, the
// recipients, the subject, the text of the body and signature, and the
// job itself as a base64 attachment. Pure code: the job's bytes come from
// a JobSource and the mail leaves, whole lines at a time, through a
// LineSink, so that a job of any size passes without being held whole.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "mailer/mime_encoding.h"

struct MailMessage {
  std::string fromName;  // texts already in the mail's charset
  std::string fromAddr;
  std::vector<std::string> to;
  std::string subject;
  std::string text;  // body and signature, any line ends
  bool includeText = true;  // false: the mail has no text part
  MailCharset charset = MailCharset::kUsAscii;
  std::string date;       // RFC 5322 date-time
  std::string messageId;  // "<...>"
  std::string boundary;
  std::string attachmentName;  // empty: the mail goes without the job
};

class JobSource {
 public:
  virtual ~JobSource() = default;
  // Up to cap bytes into buffer; *got = 0 at the end. False on a read error.
  virtual bool Read(uint8_t* buffer, size_t cap, size_t* got) = 0;
};

class LineSink {
 public:
  virtual ~LineSink() = default;
  // One or more whole lines, each ending in CR LF. False stops the mail.
  virtual bool Put(const char* data, size_t n) = 0;
};

// The header fields that every mail of the job shares: From, To, Date and
// Subject, each line ending in CR LF.
std::string AddressingHeaders(const MailMessage& message);

// Writes the whole mail, headers to the closing boundary. False when the
// source or the sink failed (each knows why).
bool WriteMessage(const MailMessage& message, JobSource* job, LineSink* sink);

// RFC 5322 date-time, e.g. "Sun, 13 Dec 2026 04:05:06 +0000".
std::string FormatMailDate(int year, int month, int day, int weekday, int hour, int minute,
                           int second);
