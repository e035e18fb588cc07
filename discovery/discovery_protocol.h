// The two datagram protocols spoken with network printers and print
// servers: the search (a broadcast answered by every device with its model
// name, MAC and IPv4 address) and the print server command query (a text
// command whose answer is fetched in numbered segments). Building and
// reading the datagrams is pure: bytes in, results out, so every field can
// be checked against the bytes that really arrived.
#pragma once
#include <stddef.h>
#include <stdint.h>

const uint16_t kSearchUdpPort = 19541;
const uint16_t kProtocolMark = 0x9506;

const size_t kSearchRequestSize = 88;
const size_t kSearchReplyCapacity = 512;
// The fields read from a reply end at byte 70.
const size_t kSearchReplyMinimum = 70;
const size_t kModelFieldSize = 16;

const size_t kServerRequestSize = 88;
const size_t kServerReplyCapacity = 576;
const size_t kServerReplyHeader = 8;
const size_t kCommandFieldSize = 80;
const uint16_t kSegmentSize = 512;

const uint16_t kSearchRequestType = 4;
const uint16_t kSearchReplyType = 2;
enum ServerCommandType : uint16_t {
  kCommandFirst = 1,
  kCommandNext = 2,
  kCommandEnd = 3,
};

// Encodes the search request (type, mark, zeros).
void EncodeSearchRequest(uint8_t out[kSearchRequestSize]);

// The fields of a search reply that the monitor uses.
struct SearchReply {
  char modelName[kModelFieldSize];  // always terminated: at most 15 characters
  uint8_t mac[6];
  uint8_t ipv4[4];  // first byte first
};
// False for a datagram that is not a search reply: wrong type or mark, or
// shorter than the fields read. A model name that fills its field without
// a terminator is cut to 15 characters.
bool ParseSearchReply(const uint8_t* datagram, size_t length, SearchReply* reply);

struct ServerCommandRequest {
  uint16_t type;  // ServerCommandType
  char command[kCommandFieldSize];
  uint16_t offset;  // answer bytes received so far
};
// Fills a request; false when the command does not fit its field with the
// terminator.
bool MakeServerCommandRequest(uint16_t type, const char* command, uint16_t offset,
                              ServerCommandRequest* request);
void EncodeServerCommandRequest(const ServerCommandRequest& request,
                                uint8_t out[kServerRequestSize]);

struct ServerCommandReply {
  uint16_t type;
  uint16_t more;  // nonzero while further segments follow
  uint16_t offset;
  uint16_t length;
  const uint8_t* data;  // `length` bytes inside the datagram
};
// False when the datagram is shorter than its header or than the data its
// length field announces.
bool ParseServerCommandReply(const uint8_t* datagram, size_t length, ServerCommandReply* reply);

// One command query: the request to send, and what each try's outcome
// means. The socket shell sends request(), waits for a datagram, and hands
// it (or nothing) to Accept until the query is finished or failed.
class ServerQuery {
 public:
  static const int kTries = 5;
  enum Step {
    kRetry,        // this try failed: send request() again
    kNextSegment,  // segment taken: request() now asks for the next one
    kFinished,     // last segment taken: request() is the end message, sent once
    kFailed,       // no valid answer in kTries tries, or the answer does not fit
  };
  ServerQuery(const char* command, uint8_t* answer, size_t capacity);
  // False when the command does not fit the request.
  bool valid() const { return valid_; }
  const uint8_t* request() const { return request_; }
  // A received datagram, or null (with length 0) when the send or the
  // receive failed or nothing came in time.
  Step Accept(const uint8_t* datagram, size_t length);
  size_t received() const { return received_; }

 private:
  ServerCommandRequest fields_;
  uint8_t request_[kServerRequestSize];
  uint8_t* answer_;
  size_t capacity_;
  size_t received_ = 0;
  int failedTries_ = 0;
  bool valid_;
};

// Broadcast list entries: an IPv4 address as eight hexadecimal digits,
// first byte first ("c0a80aff" is 192.168.10.255). Addresses are held as
// 32-bit numbers with the first byte in the high bits.
// True for an empty entry (address 0) or exactly eight hex digits.
bool ParseBroadcastEntry(const char* text, uint32_t* address);
void FormatBroadcastEntry(uint32_t address, char out[9]);
// "%d.%d.%d.%d", first byte first.
void FormatDottedAddress(uint32_t address, char out[16]);
void FormatDottedAddress(const uint8_t bytes[4], char out[16]);
// "%02X:%02X:%02X:%02X:%02X:%02X".
void FormatMacAddress(const uint8_t mac[6], char out[18]);
