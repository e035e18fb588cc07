// The bytes of an LPR job: the daemon commands, the control file and the
// names in it. Pure: bytes in, bytes out.
#pragma once
#include <stddef.h>
#include <stdint.h>

// gethostname's result, terminator included.
const size_t kLprHostCap = 65;
// Longest values that common daemons accept in the control file: user
// names 31 characters, job and file names 99.
const size_t kLprUserMax = 31;
const size_t kLprDocumentMax = 99;
// What a data file announces when its length is not known beforehand.
extern const char kLprUnknownLength[];  // "125899906843000"

// The three-digit job number of the file names.
uint32_t LprJobNumber(uint32_t jobId);

// Each Format* writes one command into out (cap bytes, a terminator is
// added) and returns its length, or 0 when it does not fit.
size_t FormatReceiveJob(char* out, size_t cap, const char* queue);
size_t FormatControlFileCommand(char* out, size_t cap, size_t controlLength, uint32_t jobId,
                                const char* host);
// nonByteCount: the fixed unknown length instead of dataLength.
size_t FormatDataFileCommand(char* out, size_t cap, uint32_t dataLength, bool nonByteCount,
                             uint32_t jobId, const char* host);

// A user or document name made fit for one control file line: control
// characters become '_' (a line feed would start a command line of its
// own) and the text ends after max characters. out holds max + 1 bytes.
void SanitizeControlValue(char* out, size_t max, const char* in);

// Exact length of the control file for these (already sanitised) values.
size_t ControlFileLength(const char* host, const char* user, const char* document);
// The six lines H, P, J, f, U, N. Returns the length (no terminator is
// sent; out holds one byte more for it), or 0 when cap is too small.
size_t BuildControlFile(char* out, size_t cap, const char* host, const char* user,
                        const char* document, uint32_t jobId);
