// IPP request encoding and response decoding, with the code page
// conversions of the names the spooler hands over and the texts printers send.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ipp/ipp_decoding.h"
#include "ipp/ipp_encoding.h"
#include "ipp/ipp_text.h"
#include "tests/ipp/ipp_test_port.h"

namespace {

std::string Start(uint16_t op, uint32_t id) {
  std::string s = {1, 0, static_cast<char>(op >> 8), static_cast<char>(op), static_cast<char>(id >> 24),
                   static_cast<char>(id >> 16), static_cast<char>(id >> 8), static_cast<char>(id), 1};
  return s + Attr(0x47, "attributes-charset", "utf-8") +
         Attr(0x48, "attributes-natural-language", "en-us");
}

IppRequestFields Request(const char* user, const char* document) {
  IppRequestFields f = {};
  f.requestId = 1;
  f.printerUri = "ipp://p/ipp";
  f.language = "en-us";
  f.userName = user;
  f.documentName = document;
  f.jobId = 57;
  return f;
}

std::string Encode(size_t (*encode)(const IppRequestFields&, uint8_t*, size_t),
                   const IppRequestFields& f, size_t capacity = kIppMessageSize) {
  std::vector<uint8_t> buffer(capacity);
  size_t n = encode(f, buffer.data(), capacity);
  return std::string(buffer.begin(), buffer.begin() + n);
}

std::string GetAttributes(const IppRequestFields& f, int query) {
  uint8_t buffer[kIppMessageSize];
  size_t n = EncodeGetPrinterAttributes(f, query, buffer, sizeof buffer);
  return std::string(reinterpret_cast<char*>(buffer), n);
}

TEST(IppRequests, EncodeTheAttributesInTheirOrder) {
  const std::string uri = Attr(0x45, "printer-uri", "ipp://p/ipp");
  const std::string user = Attr(0x42, "requesting-user-name", "u");
  EXPECT_EQ(GetAttributes(Request("u", ""), 1),
            Start(0x0B, 1) + uri + user + Attr(0x44, "requested-attributes", "printer-state") +
                Attr(0x44, "", "printer-state-reasons") + Attr(0x44, "", "printer-is-accepting-jobs") +
                "\x03");
  EXPECT_EQ(GetAttributes(Request("", ""), 0),
            Start(0x0B, 1) + uri + Attr(0x44, "requested-attributes", "printer-make-and-model") + "\x03");
  EXPECT_EQ(GetAttributes(Request("", ""), 7), Start(0x0B, 1) + uri + "\x03");

  IppRequestFields second = Request("u", "");
  second.requestId = 2;
  EXPECT_EQ(GetAttributes(second, 2).substr(0, 9), Start(0x0B, 2).substr(0, 9));

  // no document name: no job-name, no document-name, an empty job group
  std::string job = Encode(EncodePrintJob, Request("u", ""));
  EXPECT_EQ(job, Start(0x02, 1) + uri + user + "\x02\x03");
  IppRequestFields sheets = Request("u", "doc");
  sheets.jobSheets = true;
  EXPECT_EQ(Encode(EncodePrintJob, sheets),
            Start(0x02, 1) + uri + user + Attr(0x42, "job-name", "doc") +
                Attr(0x42, "document-name", "doc") + "\x02" + Attr(0x44, "job-sheets", "standard") +
                "\x03");
  EXPECT_EQ(Encode(EncodeCancelJob, Request("u", "")),
            Start(0x08, 1) + uri + Attr(0x21, "job-id", std::string("\0\0\0\x39", 4)) + user + "\x03");
}

TEST(IppRequests, AMessageThatDoesNotFitIsRefusedNotCut) {
  std::string longName(255, 'n');
  std::string longUri = "ipp://p/" + std::string(240, 'q');
  IppRequestFields f = Request(longName.c_str(), longName.c_str());
  f.printerUri = longUri.c_str();
  EXPECT_EQ(Encode(EncodePrintJob, f), "");  // about 1100 bytes
  EXPECT_NE(Encode(EncodeCancelJob, f), "");
  EXPECT_EQ(Encode(EncodeCancelJob, f, 100), "");
}

std::string ToUtf8(const std::u16string& text, size_t capacity = 64) {
  std::vector<char> out(capacity);
  size_t n = Utf16ToUtf8(out.data(), capacity, reinterpret_cast<const uint16_t*>(text.data()),
                         text.size(), nullptr);
  return std::string(out.data(), n);
}

std::u16string FromUtf8(const std::string& text) {
  std::vector<uint16_t> out(text.size() + 1);
  size_t n = Utf8ToUtf16(out.data(), out.size(), reinterpret_cast<const uint8_t*>(text.data()),
                         text.size());
  return std::u16string(out.begin(), out.begin() + n);
}

TEST(Utf8, SurrogatePairsAreOneFourByteSequenceBothWays) {
  EXPECT_EQ(ToUtf8(u"A\u00e9\u65e5"), "A\xC3\xA9\xE6\x97\xA5");
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
  // cut between characters, never inside one
  EXPECT_EQ(ToUtf8(u"ab\u65e5", 5), "ab");
  EXPECT_EQ(ToUtf8(u"a\U0001F600", 5), "a");

  EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(FromUtf8("A\xC3\xA9\xE6\x97\xA5"), u"A\u00e9\u65e5");
  EXPECT_EQ(FromUtf8("ok\xE6\x97"), u"ok");  // cut off by the end of the value
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // an overlong form is no character
}

std::string ToLocal(const std::string& bytes, uint32_t code, size_t capacity = 64) {
  std::vector<char> out(capacity, 'x');
  size_t n = Utf8ToLocal(out.data(), capacity, reinterpret_cast<const uint8_t*>(bytes.data()),
                         bytes.size(), code);
  EXPECT_EQ(out[n], '\0');
  return std::string(out.data(), n);
}

// The system here runs code page 1252, where both sides can be checked
// with characters that Japanese charsets also hold.
TEST(CodePages, ConvertFromEveryCharsetIntoTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  EXPECT_EQ(ToLocal("Caf\xC3\xA9", IPP_CS_UTF8), "Caf\xE9");
  EXPECT_EQ(ToLocal("a\x1B$B!_\x1B(Bb", IPP_CS_ISO_2022_JP), "a\xD7" "b");  // the multiplication sign
  EXPECT_EQ(ToLocal("a\xA1\xDF" "b", IPP_CS_EUC_JP), "a\xD7" "b");
  EXPECT_EQ(ToLocal(std::string("\0a\0\xE9", 4), IPP_CS_UCS2), "a\xE9");
  EXPECT_EQ(ToLocal("plain", IPP_CS_US_ASCII), "plain");
  EXPECT_EQ(ToLocal("\xC3\xA9\xC3\xA9\xC3\xA9", IPP_CS_UTF8, 3), "\xE9\xE9");

  char out[16];
  size_t capacity = sizeof out;
  EXPECT_EQ(LocalToUtf8(out, &capacity, "Jos\xE9", IPP_CS_UTF8), 5u);
  EXPECT_STREQ(out, "Jos\xC3\xA9");
  capacity = 4;
  EXPECT_EQ(LocalToUtf8(out, &capacity, "Jos\xE9", IPP_CS_UTF8), 3u);  // whole characters only
  EXPECT_STREQ(out, "Jos");
  EXPECT_EQ(capacity, 6u);
}

struct Decoded {
  IppResponseResult result;
  char model[64];
};

size_t PassThrough(char* out, size_t cap, const uint8_t* text, size_t length, uint32_t code) {
  return Utf8ToLocal(out, cap, text, length, code);
}

Decoded Decode(const std::string& message, uint32_t errorKind = 0) {
  Decoded d = {};
  d.result.errorKind = errorKind;
  d.result.acceptingJobs = 1;
  d.result.makeAndModel = d.model;
  d.result.makeAndModelCapacity = sizeof d.model;
  DecodeIppResponse(&d.result, reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                    PassThrough);
  return d;
}

std::string Response(uint16_t status, const std::string& attributes) {
  std::string s = {1, 1, static_cast<char>(status >> 8), static_cast<char>(status), 0, 0, 0, 1, 1};
  return s + attributes + "\x03";
}

TEST(IppResponses, StatusStateReasonsAndValues) {
  const std::string utf8 = Attr(0x47, "attributes-charset", "utf-8");
  Decoded forbidden = Decode(Response(0x0401, utf8 + Attr(0x23, "printer-state", std::string("\0\0\0\5", 4))));
  EXPECT_EQ(forbidden.result.errorKind, 0x0401u);

  Decoded processing = Decode(Response(0, utf8 + Attr(0x23, "printer-state", std::string("\0\0\0\4", 4))));
  EXPECT_EQ(processing.result.errorKind, 103u);
  Decoded idle = Decode(Response(0, utf8 + Attr(0x23, "printer-state", std::string("\0\0\0\3", 4))), 77);
  EXPECT_EQ(idle.result.errorKind, 0u);

  Decoded reasons = Decode(Response(0, utf8 + Attr(0x44, "printer-state-reasons", "media-jam-error") +
                                           Attr(0x44, "", "toner-low-report") +
                                           Attr(0x22, "printer-is-accepting-jobs", std::string(1, '\0'))));
  EXPECT_EQ(reasons.result.printerStatus, 0x8u | 0x20000u);
  EXPECT_EQ(reasons.result.stateFlags, 0x08 | 0x02);
  EXPECT_EQ(reasons.result.acceptingJobs, 0u);

  Decoded job = Decode(Response(0, utf8 + Attr(0x21, "job-id", std::string("\0\0\0\x39", 4))));
  EXPECT_EQ(job.result.jobId, 57u);

  std::string withLanguage = std::string("\0\5en-us\0\x08Laser \xC3\xA9", 17);
  Decoded model = Decode(Response(0, utf8 + Attr(0x35, "printer-make-and-model", withLanguage)));
  EXPECT_STREQ(model.model, "Laser \xE9");
  // a value ahead of attributes-charset is read as utf-8
  Decoded early = Decode(Response(0, Attr(0x41, "printer-make-and-model", "Caf\xC3\xA9")));
  EXPECT_STREQ(early.model, "Caf\xE9");
  Decoded sjis = Decode(Response(0, Attr(0x47, "attributes-charset", "Shift_JIS") +
                                        Attr(0x41, "printer-make-and-model", "ab")));
  EXPECT_STREQ(sjis.model, "ab");
  std::string longModel(200, 'm');
  Decoded cut = Decode(Response(0, utf8 + Attr(0x41, "printer-make-and-model", longModel)));
  EXPECT_EQ(std::string(cut.model), longModel.substr(0, 63));

  Decoded shortOne = Decode(std::string("\1\1\0\0", 4));
  EXPECT_EQ(shortOne.result.errorKind, 102u);
  Decoded cutOff = Decode(Response(0, utf8 + Attr(0x21, "job-id", std::string("\0\0\0\x39", 4))).substr(0, 40));
  EXPECT_EQ(cutOff.result.errorKind, 102u);
}

TEST(MapStateReason, BitsAndSeverities) {
  struct { const char* keyword; uint32_t bits; uint8_t flags; } cases[] = {
      {"media-jam", 0x8, 0},          {"paused", 0x80, 0},
      {"Media-Jam-error", 0x8, 0x08}, {"media-jam-Error", 0, 0},
      {"none", 0, 0x01},              {"NONE", 0, 0x01},
      {"media-low-warning", 0, 0x04}, {"media-unknown-warning", 0, 0x04},
      {"toner-empty-error", 0x40000, 0x08}, {"door-open-report", 0x400000, 0x02},
      {"stopping", 0x100000, 0},      {"output-area-full-warning", 0x800, 0x04},
      {"", 0, 0},                     {"-error", 0, 0x08},
  };
  for (const auto& c : cases) {
    uint8_t flags = 0;
    EXPECT_EQ(MapStateReason(&flags, c.keyword, strlen(c.keyword)), c.bits) << c.keyword;
    EXPECT_EQ(flags, c.flags) << c.keyword;
  }
  EXPECT_EQ(IppCharsetCode("CSUNICODE"), 4);
  EXPECT_EQ(IppCharsetCode("x-euc"), 3);
  EXPECT_EQ(IppCharsetCode("koi8-r"), -1);
}

TEST(IppResponses, TheCapturedPrinterAnswers) {
  Decoded state = Decode(ReadCorpus("ipp/gpa-state.ipp"), 55);
  EXPECT_EQ(state.result.errorKind, 0u);
  EXPECT_EQ(state.result.acceptingJobs, 1u);
  EXPECT_EQ(state.result.stateFlags, 0x01);
  EXPECT_EQ(state.result.printerStatus, 0u);
  EXPECT_STREQ(Decode(ReadCorpus("ipp/gpa-make-and-model.ipp")).model, "Zortest Laser 9");
  EXPECT_EQ(Decode(ReadCorpus("ipp/print-job-chunked.ipp")).result.jobId, 1u);
  EXPECT_EQ(Decode(ReadCorpus("ipp/print-job-length.ipp")).result.errorKind, 0x0507u);
  EXPECT_EQ(Decode(ReadCorpus("ipp/print-job-bad-format.ipp")).result.errorKind, 0x040Bu);
  EXPECT_EQ(Decode(ReadCorpus("ipp/cancel-job-not-found.ipp")).result.errorKind, 0x0406u);
  Decoded all = Decode(ReadCorpus("ipp/gpa-all.ipp"));
  EXPECT_EQ(all.result.errorKind, 0u);
  EXPECT_STREQ(all.model, "Zortest Laser 9");
}

}  // namespace
