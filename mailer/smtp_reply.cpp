#include "mailer/smtp_reply.h"

#include <ctype.h>
#include <string.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return out;
}

// The words of a line, split at spaces and "=" (for "AUTH=LOGIN PLAIN").
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '=' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

bool SmtpReply::OffersAuth(const char* mechanism) const {
  std::string wanted = Upper(mechanism);
  for (const std::string& line : lines) {
    std::vector<std::string> words = Words(Upper(line));
    if (words.empty() || words[0] != "AUTH") continue;
    for (size_t i = 1; i < words.size(); ++i)
      if (words[i] == wanted) return true;
  }
  return false;
}

ReplyStatus ParseSmtpReply(const char* data, size_t size, SmtpReply* reply, size_t* used) {
  reply->code = 0;
  reply->lines.clear();
  size_t at = 0;
  for (;;) {
    const void* found = memchr(data + at, '\n', size - at);
    if (!found) return size >= kMaxReplyBytes ? ReplyStatus::kMalformed : ReplyStatus::kIncomplete;
    size_t end = static_cast<const char*>(found) - data;
    size_t lineEnd = end > at && data[end - 1] == '\r' ? end - 1 : end;
    size_t length = lineEnd - at;
    const char* line = data + at;
    if (length < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
        line[0] < '2' || line[0] > '5')
      return ReplyStatus::kMalformed;
    int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (reply->code != 0 && code != reply->code) return ReplyStatus::kMalformed;
    reply->code = code;
    char separator = length > 3 ? line[3] : ' ';
    if (separator != ' ' && separator != '-') return ReplyStatus::kMalformed;
    reply->lines.push_back(length > 4 ? std::string(line + 4, length - 4) : std::string());
    at = end + 1;
    if (at > kMaxReplyBytes) return ReplyStatus::kMalformed;
    if (separator == ' ') {
      *used = at;
      return ReplyStatus::kComplete;
    }
  }
}
