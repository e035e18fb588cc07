// The mail text as SMTP's DATA carries it (RFC 5321 §4.5.2): a line that
// starts with "." gets a second one, so that no line of the mail reads as
// the end of the data. Pure code; works on any cut of the stream.
#pragma once
#include <stddef.h>

#include <string>

class DotStuffer {
 public:
  // Appends data[0..n) to out, doubling every "." that starts a line.
  void Add(const char* data, size_t n, std::string* out);
  // The end-of-data line, with the line break before it when the text did
  // not end in one. The stuffer is then ready for the next mail.
  void Finish(std::string* out);

 private:
  bool lineStart_ = true;
  bool afterCr_ = false;
};
