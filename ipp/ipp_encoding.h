// IPP/1.0 request messages, built on bytes alone (no Win32): the binary
// attribute encoding, the start every request shares, and the three
// operations an IPP port speaks.
#pragma once
#include <stddef.h>
#include <stdint.h>

const size_t kIppMessageSize = 1024;
const size_t kIppNameSize = 512;       // a converted name with its terminator
const size_t kIppNameMaxOctets = 255;  // name(MAX) of the protocol

enum IppOperation : uint16_t {
  IPP_PRINT_JOB = 0x0002,
  IPP_CANCEL_JOB = 0x0008,
  IPP_GET_PRINTER_ATTRIBUTES = 0x000B,
};
enum IppTag : uint8_t {
  IPP_TAG_OPERATION = 0x01,
  IPP_TAG_JOB = 0x02,
  IPP_TAG_END = 0x03,
  IPP_TAG_INTEGER = 0x21,
  IPP_TAG_BOOLEAN = 0x22,
  IPP_TAG_ENUM = 0x23,
  IPP_TAG_TEXT_LANG = 0x35,
  IPP_TAG_NAME_LANG = 0x36,
  IPP_TAG_TEXT = 0x41,
  IPP_TAG_NAME = 0x42,
  IPP_TAG_KEYWORD = 0x44,
  IPP_TAG_URI = 0x45,
  IPP_TAG_URI_SCHEME = 0x46,
  IPP_TAG_CHARSET = 0x47,
  IPP_TAG_LANGUAGE = 0x48,
  IPP_TAG_MIME_TYPE = 0x49,
  IPP_TAG_EXTENSION = 0x7F,
};

// Charsets as conversion codes; requests always go out in utf-8.
enum IppCharset : uint32_t {
  IPP_CS_US_ASCII = 0,
  IPP_CS_ISO_2022_JP = 1,
  IPP_CS_SHIFT_JIS = 2,
  IPP_CS_EUC_JP = 3,
  IPP_CS_UCS2 = 4,
  IPP_CS_UTF8 = 5,
};

// A message under construction. Once something did not fit, overflow
// stays set and nothing more is written: the message is refused, never
// sent cut.
struct IppWriter {
  uint8_t* data;
  size_t capacity;
  size_t length;
  bool overflow;
};

// One attribute without its tag byte: name length and name (none: a
// further value), value length and value (valueLength 0: the string's
// length). Bytes written; 0 when it did not fit.
size_t EncodeAttribute(IppWriter* writer, const char* name, uint8_t tag, const void* value,
                       size_t valueLength);
// The tag byte, then EncodeAttribute.
size_t WriteAttribute(IppWriter* writer, uint8_t tag, const char* name, const void* value,
                      size_t valueLength);
// Version 1.0, operation, request id, group tag, then attributes-charset
// utf-8 and attributes-natural-language.
size_t BeginIppRequest(IppWriter* writer, uint16_t operation, uint32_t requestId,
                       uint8_t groupTag, const char* language);

// What the three requests carry; names already in UTF-8, empty = none.
struct IppRequestFields {
  uint32_t requestId;
  const char* printerUri;
  const char* language;
  const char* userName;
  const char* documentName;
  uint32_t jobId;     // Cancel-Job
  bool jobSheets;     // Print-Job: job-sheets "standard"
};

// Each returns the message length, or 0 when it does not fit capacity.
// query 0: make and model; 1: state, reasons, accepting; 2: state, reasons;
// any other: no requested-attributes.
size_t EncodeGetPrinterAttributes(const IppRequestFields& fields, int query, uint8_t* buffer,
                                  size_t capacity);
size_t EncodePrintJob(const IppRequestFields& fields, uint8_t* buffer, size_t capacity);
size_t EncodeCancelJob(const IppRequestFields& fields, uint8_t* buffer, size_t capacity);

// UTF-16 to UTF-8: a surrogate pair becomes one four-byte sequence, a lone
// surrogate U+FFFD. Only whole characters that fit in capacity - 1 bytes
// are written, then a terminator. Returns the bytes written; *needed (if
// given) receives the length the whole text takes.
size_t Utf16ToUtf8(char* output, size_t capacity, const uint16_t* units, size_t count,
                   size_t* needed);
// UTF-8 to UTF-16, one- to four-byte sequences (four-byte ones as a
// surrogate pair); a malformed byte gives U+FFFD, a sequence cut off by
// the end of the text ends it. Units written, at most capacity.
size_t Utf8ToUtf16(uint16_t* output, size_t capacity, const uint8_t* text, size_t length);
