// The job description file image and the per-job changes to the mail
// settings that go into it.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "transport/mail_job_file.h"

namespace {

std::unique_ptr<MailSettings> ZeroedSettings() {
  auto mail = std::make_unique<MailSettings>();
  memset(mail.get(), 0, sizeof *mail);
  return mail;
}

template <size_t N>
void FillField(char (&field)[N], char seed) {
  for (size_t i = 0; i < N; ++i) field[i] = static_cast<char>(seed + i % 23);
}

std::string Text(const char* field, size_t cap) { return std::string(field, strnlen(field, cap)); }
template <size_t N>
std::string Text(const char (&field)[N]) { return Text(field, N); }

TEST(MailJobFile, EveryFieldLiesAtItsOffset) {
  auto mail = ZeroedSettings();
  // Every byte of every text field distinct from its neighbours' (behind the
  // terminator too: the file carries fields at full width).
  FillField(mail->SmtpServer, 'A');
  FillField(mail->FromAddr, 'B');
  FillField(mail->FromName, 'C');
  FillField(mail->ToAddr, 'D');
  FillField(mail->SeparatorMap, 'E');
  FillField(mail->Subject, 'F');
  FillField(mail->Body, 'G');
  FillField(mail->Signature, 'H');
  FillField(mail->AuthID, 'I');
  FillField(mail->AuthPass, 'J');
  FillField(mail->JobTag, 'K');
  mail->Reserved1[0] = 0x11121314;
  mail->Reserved1[1] = 0x21222324;
  mail->Reserved1[2] = 0x31323334;
  mail->AuthType = 0x41424344;
  mail->CharCode = 0x5152;
  mail->DivideSize = 0x61626364;
  mail->DivideFile = 0x71727374;
  mail->Reserved2 = 0x81828384;
  // Not part of the file.
  mail->NoPrint = 0xAAAAAAAA;
  mail->EditBody = 0xBBBBBBBB;
  FillField(mail->SpoolFilePath, 'Z');

  std::vector<uint8_t> image(kMailJobFileSize + 16, 0xEE);
  BuildMailJobFile(*mail, image.data());

  struct Field {
    size_t offset;
    size_t size;
    const void* expected;
  };
  const uint8_t reserved1[] = {0x14, 0x13, 0x12, 0x11, 0x24, 0x23, 0x22, 0x21,
                               0x34, 0x33, 0x32, 0x31};
  const uint8_t authType[] = {0x44, 0x43, 0x42, 0x41};
  const uint8_t charCode[] = {0x52, 0x51};
  const uint8_t divideSize[] = {0x64, 0x63, 0x62, 0x61};
  const uint8_t divideFile[] = {0x74, 0x73, 0x72, 0x71};
  const uint8_t reserved2[] = {0x84, 0x83, 0x82, 0x81};
  const std::vector<uint8_t> zeros(2795, 0);
  const Field fields[] = {
      {0, 33, mail->SmtpServer},       {33, 65, mail->FromAddr},
      {98, 256, mail->FromName},       {354, 6500, mail->ToAddr},
      {6854, 201, mail->SeparatorMap}, {7055, 66, mail->Subject},
      {7121, 1028, mail->Body},        {8149, 514, mail->Signature},
      {8663, 257, mail->AuthID},       {8920, 257, mail->AuthPass},
      {9177, 12, reserved1},           {9189, 4, authType},
      {9193, 2, charCode},             {9195, 4, divideSize},
      {9199, 4, divideFile},           {9203, 4, reserved2},
      {9207, 9, mail->JobTag},         {9216, 2795, zeros.data()},
  };
  size_t end = 0;
  for (const Field& f : fields) {
    EXPECT_EQ(f.offset, end) << "gap or overlap before offset " << f.offset;
    EXPECT_EQ(0, memcmp(image.data() + f.offset, f.expected, f.size)) << "offset " << f.offset;
    end = f.offset + f.size;
  }
  EXPECT_EQ(kMailJobFileSize, end);
  for (size_t i = kMailJobFileSize; i < image.size(); ++i)
    ASSERT_EQ(0xEE, image[i]) << "wrote past the image at " << i;
}

TEST(MailJobFile, RecipientsEndInCommasAndTheMapHasOnePerAddress) {
  struct Case {
    const char* to;
    const char* file;
    const char* map;
  } cases[] = {
      {"a@example.com,b@example.com", "a@example.com,b@example.com,", ",,"},
      {"", ",", ","},
      {"only@example.com", "only@example.com,", ","},
  };
  for (const Case& c : cases) {
    auto mail = ZeroedSettings();
    strcpy(mail->ToAddr, c.to);
    strcpy(mail->Body, "Hello");
    memset(mail->SeparatorMap, 'x', sizeof mail->SeparatorMap);  // stale map
    PrepareMailSettingsForFile(mail.get());
    EXPECT_EQ(c.file, Text(mail->ToAddr)) << c.to;
    EXPECT_EQ(c.map, Text(mail->SeparatorMap)) << c.to;
    for (size_t i = strlen(c.map); i < sizeof mail->SeparatorMap; ++i)
      ASSERT_EQ(0, mail->SeparatorMap[i]) << c.to << ": map not zero-filled at " << i;
    EXPECT_EQ("Hello\r\n", Text(mail->Body));
  }
}

// Registry values may fill a field to its last byte, with or without a
// terminator: the appended text is cut and every field stays terminated.
TEST(MailJobFile, FullFieldsStayTerminated) {
  auto mail = ZeroedSettings();
  // 6500 bytes, no terminator, a comma after every nine characters.
  for (size_t i = 0; i < sizeof mail->ToAddr; ++i) mail->ToAddr[i] = i % 10 == 9 ? ',' : 'a';
  memset(mail->Body, 'b', sizeof mail->Body);
  memset(mail->Signature, 's', sizeof mail->Signature);
  mail->Signature[513] = '\0';
  PrepareMailSettingsForFile(mail.get());

  EXPECT_EQ(sizeof mail->ToAddr - 1, strnlen(mail->ToAddr, sizeof mail->ToAddr));
  EXPECT_EQ(sizeof mail->Body - 1, strnlen(mail->Body, sizeof mail->Body));
  // Far more commas than the map holds: it fills and stays a terminated text.
  EXPECT_EQ(std::string(200, ','), Text(mail->SeparatorMap));
  EXPECT_EQ(0, mail->SeparatorMap[200]);

  // A body with room for one more character gets what fits.
  memset(mail->Body, 'b', 1026);
  mail->Body[1026] = '\0';
  PrepareMailSettingsForFile(mail.get());
  EXPECT_EQ(std::string(1026, 'b') + "\r", Text(mail->Body));
}

TEST(MailJobFile, JobFileNameReplacesTheExtension) {
  char out[260];
  ASSERT_TRUE(MailJobFilePath("C:\\spool\\~ZOR005.ZOR", out, sizeof out));
  EXPECT_STREQ("C:\\spool\\~ZOR005.bin", out);

  std::string longest = "C:\\" + std::string(252, 'd') + ".ZOR";  // 259 characters
  ASSERT_TRUE(MailJobFilePath(longest.c_str(), out, sizeof out));
  EXPECT_EQ(longest.substr(0, 255) + ".bin", out);
  EXPECT_FALSE(MailJobFilePath((longest + "x").c_str(), out, sizeof out));
  EXPECT_FALSE(MailJobFilePath(".ZOR", out, sizeof out));
}

}  // namespace
