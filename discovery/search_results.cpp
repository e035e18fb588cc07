#include "discovery/search_results.h"

#include <string.h>

#include "monitor/bounded_text.h"

void ModelFilter::Add(const char* text) {
  if (!text || !*text || count >= kMaxModelFilters) return;
  CopyText(texts[count], kModelFilterCap, text);
  ++count;
}

bool ModelFilter::Admits(const char* modelName) const {
  if (!active()) return true;
  for (int i = 0; i < count; ++i)
    if (strstr(modelName, texts[i])) return true;
  return false;
}

void ResultStore::Clear() {
  memset(results, 0, sizeof results);
  count = 0;
  chosen = -1;
}

int ResultStore::Add(const SearchReply& reply, uint16_t sourcePort, const ModelFilter& filter) {
  if (count >= kMaxSearchResults) return -1;
  if (!(reply.ipv4[0] | reply.ipv4[1] | reply.ipv4[2] | reply.ipv4[3])) return -1;
  if (!filter.Admits(reply.modelName)) return -1;
  for (int i = 0; i < count; ++i)
    if (memcmp(results[i].mac, reply.mac, 6) == 0) return -1;
  SearchResult& r = results[count];
  memset(&r, 0, sizeof r);
  memcpy(r.mac, reply.mac, 6);
  r.port = sourcePort;
  FormatDottedAddress(reply.ipv4, r.ipAddress);
  CopyText(r.modelName, reply.modelName);
  return count++;
}

void ResultColumnText(const SearchResult& result, int column, char* text, size_t cap) {
  char mac[18];
  switch (column) {
    case 0:
      CopyText(text, cap, result.ipAddress);
      break;
    case 1:
      FormatMacAddress(result.mac, mac);
      CopyText(text, cap, mac);
      break;
    default:
      CopyText(text, cap, result.modelName);
      break;
  }
}
