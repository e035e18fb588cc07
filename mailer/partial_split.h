// Divided sending (RFC 2046 §5.2.2): the whole mail is cut, between lines,
// into fragments that each travel as the body of a mail of type
// message/partial with the same id, its number and the total, so that the
// receiving mail program joins them again. Pure code.
#pragma once
#include <stddef.h>

#include <string>

#include "mailer/mail_message.h"

class PartWriter {
 public:
  virtual ~PartWriter() = default;
  virtual bool BeginPart(int number) = 0;  // numbers start at 1
  virtual bool Put(const char* data, size_t n) = 0;
  virtual bool EndPart() = 0;
};

// Sits where the whole mail's lines go and hands them on part by part,
// each part at most fragmentBytes long and ending at a line's end. Data may
// come cut anywhere.
class PartialSplitter : public LineSink {
 public:
  PartialSplitter(size_t fragmentBytes, PartWriter* out)
      : fragmentBytes_(fragmentBytes), out_(out) {}
  bool Put(const char* data, size_t n) override;
  // Ends the last part. False when a part could not be ended.
  bool Finish();
  int parts() const { return parts_; }
  // A single line longer than a fragment: the mail cannot be divided.
  bool lineTooLong() const { return lineTooLong_; }

 private:
  bool PutLine(const char* line, size_t n);
  size_t fragmentBytes_;
  PartWriter* out_;
  size_t used_ = 0;
  int parts_ = 0;
  bool lineTooLong_ = false;
  std::string pending_;  // lines of the current part not yet handed on
  std::string line_;     // the start of a line whose end has not come yet
};

// The header of part `number` of `total`, ending in the blank line.
std::string PartialHeader(const MailMessage& message, const std::string& partialId, int number,
                          int total);

// Room for the fragment in a mail of at most limitBytes, given the largest
// header a part can have; 0 when the header alone fills it.
size_t FragmentCapacity(const MailMessage& message, const std::string& partialId, size_t limitBytes,
                        int maxParts);
