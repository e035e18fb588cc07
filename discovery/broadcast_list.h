// The extra broadcast addresses of the search, kept in "Zormon.ini" in the
// monitor's installation folder, section "UserDefined": "UDPCount" entries
// "UDP00", "UDP01", … of eight hexadecimal digits each.
#pragma once
#include <stdint.h>

const int kMaxBroadcastAddresses = 16;
extern const char kBroadcastIni[];  // "Zormon.ini"

struct BroadcastList {
  uint32_t addresses[kMaxBroadcastAddresses];  // first byte in the high bits
  int count;
};

// Full path of "Zormon.ini" (MAX_PATH bytes).
void BroadcastIniPath(char* path);
// Reads the list. A count above 16 keeps the first 16 entries; an entry
// that is not eight hex digits is left out (an empty one is address 0).
void ReadBroadcastList(const char* iniPath, BroadcastList* list);
// Writes the list in order and removes the entries beyond it up to the
// count stored before; an empty list removes "UDPCount".
bool WriteBroadcastList(const char* iniPath, const BroadcastList& list);
