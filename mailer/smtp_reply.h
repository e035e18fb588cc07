// SMTP replies as they arrive: a three-digit code, and one or more lines
// ("250-first", "250 last"). Pure code: bytes in, replies out.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

struct SmtpReply {
  int code = 0;
  std::vector<std::string> lines;  // the text of each line, code and separator removed

  int Class() const { return code / 100; }
  // Whether an EHLO reply offers this AUTH mechanism ("AUTH PLAIN LOGIN",
  // or the older "AUTH=LOGIN" form), case-insensitively.
  bool OffersAuth(const char* mechanism) const;
};

enum class ReplyStatus { kIncomplete, kComplete, kMalformed };

// A reply may not grow beyond this: a peer that never ends one is not a
// mail server.
const size_t kMaxReplyBytes = 65536;

// Takes the first whole reply from data[0..size). On kComplete, *used says
// how many bytes it took. Lines end in CR LF (a bare LF is taken too). All
// lines must carry the same code, "-" after it for all but the last.
ReplyStatus ParseSmtpReply(const char* data, size_t size, SmtpReply* reply, size_t* used);
