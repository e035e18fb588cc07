// The HTTP framing of IPP requests and responses, on bytes alone.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "ipp/http_framing.h"
#include "monitor/base64.h"
#include "tests/ipp/ipp_test_port.h"

namespace {

std::string Base64(const std::string& in, size_t capacity = 4096) {
  std::string out(capacity, '\0');
  size_t n = Base64Encode(&out[0], capacity, reinterpret_cast<const uint8_t*>(in.data()), in.size());
  return out.substr(0, n);
}

TEST(Base64Encode, PadsEncodesAndStopsBeforeAGroupThatDoesNotFit) {
  struct { const char* in; const char* out; } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {":", "Og=="},
      {"user:p\xE4ss", "dXNlcjpw5HNz"}, {"\xFF\xFE\xFD", "//79"}};
  for (const auto& c : cases) EXPECT_EQ(Base64(c.in), c.out) << c.in;
  std::string longText(300, 'a');
  std::string encoded = Base64(longText);
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Base64("foobar", 7), "Zm9v");  // the second group would not fit
}

HttpHeaderFields Fields() {
  HttpHeaderFields f = {};
  f.host = "printer";
  f.portNum = 631;
  f.path = "/ipp";
  f.userName = "";
  f.password = "";
  return f;
}

std::string Header(const HttpHeaderFields& f, uint32_t length = 77, size_t capacity = kHttpRequestSize) {
  std::vector<char> buffer(capacity + 1, '\0');
  size_t n = FormatHttpHeader(f, buffer.data(), capacity, length);
  return std::string(buffer.data(), n);
}

TEST(FormatHttpHeader, WritesTheLinesOfEachForm) {
  HttpHeaderFields proxy = Fields();
  proxy.useProxy = true;
  EXPECT_EQ(Header(proxy),
            "POST http://printer:631/ipp HTTP/1.1\r\nHost: printer:631\r\n"
            "Cache-Control: no-cache\r\nPragma: no-cache\r\nContent-Type: application/ipp\r\n"
            "Accept: application/ipp\r\nUser-Agent: ZQ-IPPC\r\n"
            "Proxy-Connection: Keep-Alive\r\nContent-Length: 77\r\n\r\n");

  HttpHeaderFields plain = Fields();
  plain.portNum = 80;
  plain.path = "/";
  std::string h = Header(plain);
  EXPECT_EQ(h.compare(0, 39, "POST / HTTP/1.1\r\nHost: printer:80\r\nCach"), 0) << h;
  EXPECT_NE(h.find("\r\nConnection: Keep-Alive\r\nContent-Length: 77\r\n\r\n"), std::string::npos);

  HttpHeaderFields chunked = Fields();
  chunked.chunked = true;
  h = Header(chunked);
  EXPECT_EQ(h.find("Content-Length"), std::string::npos);
  EXPECT_EQ(h.find("Connection"), std::string::npos);
  EXPECT_EQ(h.substr(h.size() - 30), "Transfer-Encoding: chunked\r\n\r\n");

  HttpHeaderFields basic = Fields();
  basic.basicAuth = true;
  EXPECT_NE(Header(basic).find("\r\nAuthorization: Basic Og==\r\n"), std::string::npos);
  basic.userName = "alice";
  basic.password = "s3cret pass";
  EXPECT_NE(Header(basic).find("\r\nAuthorization: Basic YWxpY2U6czNjcmV0IHBhc3M=\r\n"),
            std::string::npos);
  // a blank in the user name is sent in base64 like any other character
  basic.userName = "John Smith";
  basic.password = "pw";
  EXPECT_NE(Header(basic).find("\r\nAuthorization: Basic Sm9obiBTbWl0aDpwdw==\r\n"),
            std::string::npos);
}

TEST(FormatHttpHeader, RefusesWhatWouldChangeTheRequestOrNotFit) {
  struct { const char* host; const char* path; const char* user; } unsafe[] = {
      {"printer", "/ipp\r\nX-Evil: 1", ""}, {"printer", "/a b", ""}, {"pri nter", "/", ""},
      {"printer\n", "/", ""}, {"", "/", ""}, {"printer", "/", "bob\r\nX: y"}, {"printer", "/", "bob:x"},
      {"printer", "/", "b\tb"},
      {"printer", "/\x7F", ""}};
  for (const auto& u : unsafe) {
    HttpHeaderFields f = Fields();
    f.host = u.host;
    f.path = u.path;
    f.basicAuth = true;
    f.userName = u.user;
    EXPECT_EQ(Header(f), "") << u.host << u.path << u.user;
  }
  // a header that would not fit is not cut: it is refused
  HttpHeaderFields f = Fields();
  EXPECT_EQ(Header(f, 77, 100), "");
  EXPECT_NE(Header(f, 77, 220), "");
}

TEST(FormatChunkFrame, SizeLineInHexDataAndCrLf) {
  std::string data(10000, 'x');
  std::vector<std::string> sizeLines;
  uint32_t document = 0;
  for (uint32_t off = 0; off < data.size(); off += 4096) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(4096, data.size() - off));
    std::vector<uint8_t> frame(n + ChunkFrameOverhead(n));
    size_t len = FormatChunkFrame(frame.data(), frame.size(),
                                  reinterpret_cast<const uint8_t*>(data.data()) + off, n);
    std::string s(frame.begin(), frame.begin() + len);
    sizeLines.push_back(s.substr(0, s.find("\r\n")));
    EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
    document += static_cast<uint32_t>(len - ChunkFrameOverhead(n));
  }
  EXPECT_EQ(sizeLines, (std::vector<std::string>{"1000", "1000", "710"}));
  EXPECT_EQ(document, 10000u);
  uint8_t small[8];
  EXPECT_EQ(FormatChunkFrame(small, sizeof small, reinterpret_cast<const uint8_t*>("abcdef"), 6),
            0u);
  // size lines at the digit boundaries: no leading zeros, lower case
  const struct {
    uint32_t length;
    const char* line;
  } lines[] = {{0, "0"}, {15, "f"}, {16, "10"}, {16384, "4000"}, {0x0fffffff, "fffffff"},
               {0x10000000, "10000000"}, {0xffffffff, "ffffffff"}};
  for (const auto& c : lines) {
    EXPECT_EQ(ChunkFrameOverhead(c.length), strlen(c.line) + 4) << c.line;
    if (c.length > 16384) continue;
    std::vector<uint8_t> frame(c.length + ChunkFrameOverhead(c.length));
    std::string bytes(c.length, 'y');
    size_t len = FormatChunkFrame(frame.data(), frame.size(),
                                  reinterpret_cast<const uint8_t*>(bytes.data()), c.length);
    EXPECT_EQ(std::string(frame.begin(), frame.begin() + len),
              std::string(c.line) + "\r\n" + bytes + "\r\n");
  }
}

TEST(ReadHttpLine, TakesCrLfLinesOnlyAndStepsOverData) {
  uint8_t buffer[64];
  char line[16];
  auto load = [&](const char* text) {
    uint32_t n = static_cast<uint32_t>(strlen(text));
    memcpy(buffer, text, n);
    return n;
  };
  uint32_t fill = load("abc\r\nrest");
  EXPECT_EQ(ReadHttpLine(buffer, line, 0, &fill, sizeof line), 3);
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(fill, 4u);
  EXPECT_EQ(memcmp(buffer, "rest", 4), 0);

  fill = load("bare\nlf\r\n");  // a bare LF is no line end, and the search stops there
  EXPECT_EQ(ReadHttpLine(buffer, line, 0, &fill, sizeof line), -1);
  EXPECT_EQ(fill, 9u);

  fill = load("a\r\nb\r\nc");  // the data's own CR LF is stepped over
  EXPECT_EQ(ReadHttpLine(buffer, line, 3, &fill, sizeof line), 4);
  EXPECT_STREQ(line, "a\r\nb");

  fill = load("a long line that is cut\r\n");
  EXPECT_EQ(ReadHttpLine(buffer, line, 0, &fill, sizeof line), 15);
  EXPECT_EQ(fill, 0u);
  fill = 0;
  EXPECT_EQ(ReadHttpLine(buffer, line, 0, &fill, sizeof line), -1);
}

struct ReadOutcome {
  int result;
  uint16_t status;
  std::string body;
};

// Feeds the pieces one receive each, then (when close) the peer's close.
ReadOutcome Feed(const std::vector<std::string>& pieces, bool close) {
  std::unique_ptr<HttpResponseReader> reader(new HttpResponseReader);
  ResetHttpResponse(reader.get());
  int result = kHttpMore;
  for (const std::string& p : pieces) {
    size_t off = 0;
    do {
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(p.size() - off, HttpReceiveRoom(reader.get())));
      memcpy(reader->buffer + reader->fill, p.data() + off, n);
      off += n;
      result = AdvanceHttpResponse(reader.get(), n, false);
    } while (result == kHttpMore && off < p.size());
    if (result != kHttpMore) break;
  }
  if (result == kHttpMore && close) result = AdvanceHttpResponse(reader.get(), 0, true);
  ReadOutcome out = {result, reader->state.status, ""};
  if (result == kHttpComplete) {
    uint32_t n = 0;
    const uint8_t* body = HttpBody(reader.get(), &n);
    out.body.assign(reinterpret_cast<const char*>(body), n);
  }
  return out;
}

std::vector<std::string> Bytewise(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.push_back(std::string(1, c));
  return out;
}

TEST(HttpResponseReader, CompletesEachFramingAndWaitsForWhatIsMissing) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  std::string bigChunk(20000, 'z');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    bool close;
    int result;
    uint16_t status;
    std::string body;
  } cases[] = {
      {"content length", {ok + "Content-Length: 5\r\n\r\nhello"}, false, kHttpComplete, 200, "hello"},
      {"content length, extra bytes behind", {ok + "Content-Length: 2\r\n\r\nhello"}, false, kHttpComplete, 200, "he"},
      {"body still coming", {ok + "Content-Length: 5\r\n\r\nhel"}, false, kHttpMore, 200, ""},
      {"100 and 200 in one read", {"HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok"}, false, kHttpComplete, 200, "ok"},
      {"100 then 200 later", {"HTTP/1.1 100 Continue\r\n\r\n", ok + "Content-Length: 2\r\n\r\nok"}, false, kHttpComplete, 200, "ok"},
      {"chunks", {chunked + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"}, false, kHttpComplete, 200, "hello world"},
      {"chunk data before its CR LF", {chunked + "5\r\nhello", "\r\n0\r\n\r\n"}, false, kHttpComplete, 200, "hello"},
      {"chunk CR and LF apart", {chunked + "5\r\nhello\r", "\n0\r\n\r\n"}, false, kHttpComplete, 200, "hello"},
      {"chunk extension and trailer", {chunked + "5;name=v\r\nhello\r\n0\r\nX-T: 1\r\n\r\n"}, false, kHttpComplete, 200, "hello"},
      {"chunk larger than the buffer", {chunked + "4e20\r\n", bigChunk, "\r\n0\r\n\r\n"}, false, kHttpComplete, 200, bigChunk.substr(0, kHttpBufferSize)},
      {"no framing: body to the close", {ok + "\r\nbody", " rest"}, true, kHttpComplete, 200, "body rest"},
      {"no framing, still open", {ok + "\r\nbody"}, false, kHttpMore, 200, ""},
      {"401", {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"}, false, kHttpComplete, 401, ""},
      {"204 has no body", {"HTTP/1.1 204 No Content\r\n\r\n"}, false, kHttpComplete, 204, ""},
      {"bare LF header", {"HTTP/1.1 200 OK\nContent-Length: 0\n\n"}, false, kHttpMore, 0, ""},
      {"bare LF header, closed", {"HTTP/1.1 200 OK\nContent-Length: 0\n\n"}, true, kHttpBroken, 0, ""},
      {"closed inside the body", {ok + "Content-Length: 9\r\n\r\nhel"}, true, kHttpBroken, 200, ""},
      {"closed inside a chunk", {chunked + "5\r\nhel"}, true, kHttpBroken, 200, ""},
      {"Content-Length past any buffer", {ok + "Content-Length: 99999999999999999999\r\n\r\n"}, false, kHttpBroken, 200, ""},
      {"Content-Length over the buffer", {ok + "Content-Length: 16385\r\n\r\n"}, false, kHttpBroken, 200, ""},
      {"Content-Length not a number", {ok + "Content-Length: 12x\r\n\r\n"}, false, kHttpBroken, 200, ""},
      {"chunk size that would wrap", {chunked + "100000000\r\n"}, false, kHttpBroken, 200, ""},
      {"chunk size not hex", {chunked + "xyz\r\n"}, false, kHttpBroken, 200, ""},
      {"no CR LF behind chunk data", {chunked + "2\r\nokXX0\r\n\r\n"}, false, kHttpBroken, 200, ""},
      {"status line without status", {"garbage\r\n\r\n"}, false, kHttpBroken, 0, ""},
      {"header larger than the buffer", {"HTTP/1.1 200 OK\r\nX: " + std::string(17000, 'a')}, false, kHttpBroken, 200, ""},
  };
  for (const Case& c : cases) {
    ReadOutcome out = Feed(c.pieces, c.close);
    EXPECT_EQ(out.result, c.result) << c.what;
    if (c.result != kHttpBroken) EXPECT_EQ(out.status, c.status) << c.what;
    EXPECT_EQ(out.body, c.body) << c.what;
  }
  // Every response also completes arriving one byte at a time.
  ReadOutcome bytewise = Feed(Bytewise("HTTP/1.1 100 Continue\r\n\r\n" + chunked +
                                       "5\r\nhello\r\n0\r\n\r\n"), false);
  EXPECT_EQ(bytewise.result, kHttpComplete);
  EXPECT_EQ(bytewise.body, "hello");
}

TEST(HttpResponseReader, ReadsTheCapturedPrinterAnswersInBothFramings) {
  const char* names[] = {"gpa-state", "gpa-make-and-model", "gpa-all", "print-job-chunked",
                         "print-job-bad-format", "cancel-job-not-found"};
  for (const char* name : names) {
    std::string plain = ReadCorpus(std::string("http/") + name + ".http");
    std::string rechunked = ReadCorpus(std::string("http/") + name + "-rechunked.http");
    std::string ipp = ReadCorpus(std::string("ipp/") + name + ".ipp");
    ASSERT_FALSE(plain.empty() || rechunked.empty() || ipp.empty()) << name;
    ReadOutcome a = Feed({plain}, false);
    ReadOutcome b = Feed(Bytewise(rechunked), false);
    EXPECT_EQ(a.result, kHttpComplete) << name;
    EXPECT_EQ(a.status, 200) << name;
    EXPECT_EQ(a.body, ipp) << name;
    EXPECT_EQ(b.body, ipp) << name;
  }
  ReadOutcome bad = Feed({ReadCorpus("http/bad-host.http")}, false);
  EXPECT_EQ(bad.result, kHttpComplete);
  EXPECT_EQ(bad.status, 400);
  ReadOutcome unauthorized = Feed({ReadCorpus("http/print-job-unauthorized.http")}, false);
  EXPECT_EQ(unauthorized.result, kHttpComplete);
  EXPECT_EQ(unauthorized.status, 401);
}

}  // namespace
