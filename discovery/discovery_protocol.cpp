#include "discovery/discovery_protocol.h"

#include <stdio.h>
#include <string.h>

namespace {

uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void WriteWord(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

// Offsets inside the datagrams.
const size_t kModelAt = 36, kMacAt = 56, kAddressAt = 66;
const size_t kCommandAt = 4, kRequestOffsetAt = 84, kSegmentSizeAt = 86;

}  // namespace

void EncodeSearchRequest(uint8_t out[kSearchRequestSize]) {
  memset(out, 0, kSearchRequestSize);
  WriteWord(out, kSearchRequestType);
  WriteWord(out + 2, kProtocolMark);
}

bool ParseSearchReply(const uint8_t* datagram, size_t length, SearchReply* reply) {
  if (!datagram || length < kSearchReplyMinimum) return false;
  if (ReadWord(datagram) != kSearchReplyType || ReadWord(datagram + 2) != kProtocolMark)
    return false;
  const uint8_t* model = datagram + kModelAt;
  size_t n = 0;
  while (n < kModelFieldSize - 1 && model[n]) ++n;
  memcpy(reply->modelName, model, n);
  memset(reply->modelName + n, 0, kModelFieldSize - n);
  memcpy(reply->mac, datagram + kMacAt, 6);
  memcpy(reply->ipv4, datagram + kAddressAt, 4);
  return true;
}

bool MakeServerCommandRequest(uint16_t type, const char* command, uint16_t offset,
                              ServerCommandRequest* request) {
  size_t n = command ? strlen(command) : 0;
  if (n >= kCommandFieldSize) return false;
  memset(request, 0, sizeof *request);
  request->type = type;
  if (n) memcpy(request->command, command, n);
  request->offset = offset;
  return true;
}

void EncodeServerCommandRequest(const ServerCommandRequest& request,
                                uint8_t out[kServerRequestSize]) {
  memset(out, 0, kServerRequestSize);
  WriteWord(out, request.type);
  WriteWord(out + 2, 1);
  memcpy(out + kCommandAt, request.command, kCommandFieldSize - 1);
  WriteWord(out + kRequestOffsetAt, request.offset);
  WriteWord(out + kSegmentSizeAt, kSegmentSize);
}

bool ParseServerCommandReply(const uint8_t* datagram, size_t length, ServerCommandReply* reply) {
  if (!datagram || length < kServerReplyHeader) return false;
  reply->type = ReadWord(datagram);
  reply->more = ReadWord(datagram + 2);
  reply->offset = ReadWord(datagram + 4);
  reply->length = ReadWord(datagram + 6);
  reply->data = datagram + kServerReplyHeader;
  return reply->length <= length - kServerReplyHeader;
}

ServerQuery::ServerQuery(const char* command, uint8_t* answer, size_t capacity)
    : answer_(answer), capacity_(answer ? capacity : 0) {
  valid_ = MakeServerCommandRequest(kCommandFirst, command, 0, &fields_);
  EncodeServerCommandRequest(fields_, request_);
}

ServerQuery::Step ServerQuery::Accept(const uint8_t* datagram, size_t length) {
  ServerCommandReply reply;
  bool good = ParseServerCommandReply(datagram, length, &reply) && reply.type == fields_.type &&
              reply.offset == fields_.offset &&
              // A segment that brings nothing and promises more would ask
              // for the same offset for ever.
              (reply.length > 0 || reply.more == 0);
  if (!good) return ++failedTries_ >= kTries ? kFailed : kRetry;
  if (received_ + reply.length > capacity_) return kFailed;
  if (reply.length) memcpy(answer_ + received_, reply.data, reply.length);
  received_ += reply.length;
  failedTries_ = 0;
  if (reply.more == 0) {
    // The end message carries the offset of the last segment.
    fields_.type = kCommandEnd;
    EncodeServerCommandRequest(fields_, request_);
    return kFinished;
  }
  // The next offset must fit its 16-bit field.
  if (received_ > 0xFFFF) return kFailed;
  fields_.type = kCommandNext;
  fields_.offset = static_cast<uint16_t>(received_);
  EncodeServerCommandRequest(fields_, request_);
  return kNextSegment;
}

bool ParseBroadcastEntry(const char* text, uint32_t* address) {
  *address = 0;
  if (!text || !*text) return true;
  uint32_t value = 0;
  for (int i = 0; i < 8; ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  if (text[8]) return false;
  *address = value;
  return true;
}

void FormatBroadcastEntry(uint32_t address, char out[9]) {
  snprintf(out, 9, "%02x%02x%02x%02x", static_cast<unsigned>(address >> 24 & 0xFF),
           static_cast<unsigned>(address >> 16 & 0xFF), static_cast<unsigned>(address >> 8 & 0xFF),
           static_cast<unsigned>(address & 0xFF));
}

void FormatDottedAddress(uint32_t address, char out[16]) {
  uint8_t bytes[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                      static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  FormatDottedAddress(bytes, out);
}

void FormatDottedAddress(const uint8_t bytes[4], char out[16]) {
  snprintf(out, 16, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

void FormatMacAddress(const uint8_t mac[6], char out[18]) {
  snprintf(out, 18, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
}
