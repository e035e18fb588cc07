#include "transport/lpr_protocol.h"

#include <string.h>

#include "monitor/bounded_text.h"

const char kLprUnknownLength[] = "125899906843000";

namespace {
// A command fits when the bounded format took all of it.
size_t Finished(bool fit, const char* out) { return fit ? strlen(out) : 0; }
}  // namespace

uint32_t LprJobNumber(uint32_t jobId) { return jobId % 1000; }

size_t FormatReceiveJob(char* out, size_t cap, const char* queue) {
  return Finished(FormatText(out, cap, "\x02%s\n", queue), out);
}

size_t FormatControlFileCommand(char* out, size_t cap, size_t controlLength, uint32_t jobId,
                                const char* host) {
  return Finished(FormatText(out, cap, "\x02%u %s%03u%s\n", static_cast<unsigned>(controlLength),
                             "cfA", LprJobNumber(jobId), host),
                  out);
}

size_t FormatDataFileCommand(char* out, size_t cap, uint32_t dataLength, bool nonByteCount,
                             uint32_t jobId, const char* host) {
  bool fit = nonByteCount
                 ? FormatText(out, cap, "\x03%s %s%03u%s\n", kLprUnknownLength, "dfA",
                              LprJobNumber(jobId), host)
                 : FormatText(out, cap, "\x03%u %s%03u%s\n", dataLength, "dfA",
                              LprJobNumber(jobId), host);
  return Finished(fit, out);
}

void SanitizeControlValue(char* out, size_t max, const char* in) {
  size_t n = 0;
  for (; in && in[n] && n < max; ++n) {
    unsigned char c = static_cast<unsigned char>(in[n]);
    out[n] = (c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c);
  }
  out[n] = '\0';
}

size_t ControlFileLength(const char* host, const char* user, const char* document) {
  // H, f and U carry the host name; J and N the document; f and U the
  // "dfA" prefix. 18 = six letters, six line feeds, two job numbers.
  return 3 * strlen(host) + strlen(user) + 2 * strlen(document) + 2 * strlen("dfA") + 18;
}

size_t BuildControlFile(char* out, size_t cap, const char* host, const char* user,
                        const char* document, uint32_t jobId) {
  size_t length = ControlFileLength(host, user, document);
  if (cap < length + 1) return 0;
  uint32_t number = LprJobNumber(jobId);
  bool fit = FormatText(out, cap, "H%s\nP%s\nJ%s\nf%s%03u%s\nU%s%03u%s\nN%s\n", host, user,
                        document, "dfA", number, host, "dfA", number, host, document);
  return fit && strlen(out) == length ? length : 0;
}
