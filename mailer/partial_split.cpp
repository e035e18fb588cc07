#include "mailer/partial_split.h"

#include <string.h>

namespace {
// Lines are handed on in blocks of about this size.
const size_t kBlock = 65536;
}

bool PartialSplitter::Put(const char* data, size_t n) {
  size_t at = 0;
  while (at < n) {
    const void* lf = memchr(data + at, '\n', n - at);
    if (!lf) {
      // A line cut by the caller waits for its end.
      line_.append(data + at, n - at);
      if (line_.size() > fragmentBytes_) return PutLine(line_.data(), line_.size());
      return true;
    }
    size_t end = static_cast<const char*>(lf) - data + 1;
    bool ok;
    if (line_.empty()) {
      ok = PutLine(data + at, end - at);
    } else {
      line_.append(data + at, end - at);
      ok = PutLine(line_.data(), line_.size());
      line_.clear();
    }
    if (!ok) return false;
    at = end;
  }
  return true;
}

bool PartialSplitter::PutLine(const char* line, size_t n) {
  if (n > fragmentBytes_) {
    lineTooLong_ = true;
    return false;
  }
  if (parts_ == 0 || used_ + n > fragmentBytes_) {
    if (parts_ > 0 && !(out_->Put(pending_.data(), pending_.size()) && out_->EndPart()))
      return false;
    pending_.clear();
    used_ = 0;
    if (!out_->BeginPart(++parts_)) return false;
  }
  pending_.append(line, n);
  used_ += n;
  if (pending_.size() >= kBlock) {
    if (!out_->Put(pending_.data(), pending_.size())) return false;
    pending_.clear();
  }
  return true;
}

bool PartialSplitter::Finish() {
  if (!line_.empty()) {
    bool ok = PutLine(line_.data(), line_.size());
    line_.clear();
    if (!ok) return false;
  }
  if (parts_ == 0) return true;
  bool ok = out_->Put(pending_.data(), pending_.size()) && out_->EndPart();
  pending_.clear();
  return ok;
}

std::string PartialHeader(const MailMessage& message, const std::string& partialId, int number,
                          int total) {
  std::string n = std::to_string(number);
  // Each part is a mail of its own and gets its own id.
  std::string id = message.messageId.size() > 1 ? "<" + n + "." + message.messageId.substr(1)
                                             : message.messageId;
  return AddressingHeaders(message) + "Message-ID: " + id + "\r\nMIME-Version: 1.0\r\n" +
         "Content-Type: message/partial; id=\"" + partialId + "\"; number=" + n +
         "; total=" + std::to_string(total) + "\r\n\r\n";
}

size_t FragmentCapacity(const MailMessage& message, const std::string& partialId, size_t limitBytes,
                        int maxParts) {
  size_t header = PartialHeader(message, partialId, maxParts, maxParts).size();
  return limitBytes > header ? limitBytes - header : 0;
}
