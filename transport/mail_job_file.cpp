#include "transport/mail_job_file.h"

#include <string.h>

#include "monitor/bounded_text.h"

namespace {

// Numbers go into the file little-endian whatever the host's order.
uint8_t* PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  return at + 2;
}

uint8_t* PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  return at + 4;
}

// Text fields go in at their full width, bytes behind the terminator included:
// the program reads fixed offsets.
template <size_t N>
uint8_t* PutField(uint8_t* at, const char (&field)[N]) {
  memcpy(at, field, N);
  return at + N;
}

uint16_t GetU16(const uint8_t** at) {
  const uint8_t* p = *at;
  *at += 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t** at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>((*at)[i]) << (8 * i);
  *at += 4;
  return value;
}

// A field read back holds at most its width less the terminator.
template <size_t N>
void GetField(const uint8_t** at, char (&field)[N]) {
  memcpy(field, *at, N);
  field[N - 1] = '\0';
  *at += N;
}

// Registry values can fill a field to its last byte; everything below works
// on fields that are terminated within their capacity.
template <size_t N>
void Terminate(char (&field)[N]) {
  if (FieldLength(field, N) >= N) field[N - 1] = '\0';
}

// The widths of the record's text fields are the file's layout.
static_assert(sizeof MailSettings::SmtpServer + sizeof MailSettings::FromAddr +
                  sizeof MailSettings::FromName + sizeof MailSettings::ToAddr +
                  sizeof MailSettings::SeparatorMap + sizeof MailSettings::Subject +
                  sizeof MailSettings::Body + sizeof MailSettings::Signature +
                  sizeof MailSettings::AuthID + sizeof MailSettings::AuthPass ==
              9177, "mail job file text fields");
const size_t kNumbersEnd = 9177 + 12 + 4 + 2 + 4 + 4 + 4;
const size_t kZeroTail = 2795;
static_assert(kNumbersEnd + sizeof MailSettings::JobTag + kZeroTail == kMailJobFileSize,
              "mail job file size");

}  // namespace

void PrepareMailSettingsForFile(MailSettings* mail) {
  Terminate(mail->Body);
  Terminate(mail->ToAddr);
  AppendText(mail->Body, "\r\n");
  AppendText(mail->ToAddr, ",");

  // One comma per address: the map stays a terminated text, so at most
  // one comma fewer than the field holds.
  memset(mail->SeparatorMap, 0, sizeof mail->SeparatorMap);
  size_t marks = 0;
  for (const char* c = mail->ToAddr; *c && marks + 1 < sizeof mail->SeparatorMap; ++c)
    if (*c == ',') mail->SeparatorMap[marks++] = ',';
}

void BuildMailJobFile(const MailSettings& mail, uint8_t* out) {
  uint8_t* at = out;
  at = PutField(at, mail.SmtpServer);
  at = PutField(at, mail.FromAddr);
  at = PutField(at, mail.FromName);
  at = PutField(at, mail.ToAddr);
  at = PutField(at, mail.SeparatorMap);
  at = PutField(at, mail.Subject);
  at = PutField(at, mail.Body);
  at = PutField(at, mail.Signature);
  at = PutField(at, mail.AuthID);
  at = PutField(at, mail.AuthPass);
  for (uint32_t word : mail.Reserved1) at = PutU32(at, word);
  at = PutU32(at, mail.AuthType);
  at = PutU16(at, mail.CharCode);
  at = PutU32(at, mail.DivideSize);
  at = PutU32(at, mail.DivideFile);
  at = PutU32(at, mail.Reserved2);
  at = PutField(at, mail.JobTag);
  memset(at, 0, out + kMailJobFileSize - at);
}

bool ReadMailJobFile(const uint8_t* image, size_t size, MailSettings* mail) {
  if (size < kMailJobFileSize) return false;
  memset(mail, 0, sizeof *mail);
  const uint8_t* at = image;
  GetField(&at, mail->SmtpServer);
  GetField(&at, mail->FromAddr);
  GetField(&at, mail->FromName);
  GetField(&at, mail->ToAddr);
  GetField(&at, mail->SeparatorMap);
  GetField(&at, mail->Subject);
  GetField(&at, mail->Body);
  GetField(&at, mail->Signature);
  GetField(&at, mail->AuthID);
  GetField(&at, mail->AuthPass);
  for (uint32_t& word : mail->Reserved1) word = GetU32(&at);
  mail->AuthType = GetU32(&at);
  mail->CharCode = GetU16(&at);
  mail->DivideSize = GetU32(&at);
  mail->DivideFile = GetU32(&at);
  mail->Reserved2 = GetU32(&at);
  GetField(&at, mail->JobTag);
  return true;
}

bool MailJobFilePath(const char* spoolPath, char* out, size_t cap) {
  if (cap == 0) return false;
  out[0] = '\0';
  size_t length = strlen(spoolPath);
  if (length <= 4) return false;
  size_t stem = length - 4;
  if (stem + sizeof ".bin" > cap) return false;
  memcpy(out, spoolPath, stem);
  memcpy(out + stem, ".bin", sizeof ".bin");
  return true;
}
