#include "mailer/dot_stuffing.h"

void DotStuffer::Add(const char* data, size_t n, std::string* out) {
  size_t runStart = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = data[i];
    if (lineStart_ && c == '.') {
      out->append(data + runStart, i - runStart);
      out->push_back('.');
      runStart = i;
    }
    lineStart_ = c == '\n' && afterCr_;
    afterCr_ = c == '\r';
  }
  out->append(data + runStart, n - runStart);
}

void DotStuffer::Finish(std::string* out) {
  if (!lineStart_) out->append("\r\n");
  out->append(".\r\n");
  lineStart_ = true;
  afterCr_ = false;
}
