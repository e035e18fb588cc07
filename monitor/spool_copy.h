// The spool copy of a running job: every byte the spooler handed over, on
// disk, the source of every resend and the mail sender's input.
#pragma once
#include <stdint.h>

#include "monitor/port.h"

// Creates the copy under the job's "~ZORnnn.ZOR" name in the spool folder
// (the next free number when that one is taken).
bool CreateSpoolCopy(Port* port);

// Appends a piece. Pieces are gathered in memory and reach the file in
// large writes: the file system's cost per write, not per byte, is most of
// what keeping the copy costs. A write the file refused fails the piece
// that would have completed it, with the system's reason left as the last
// error.
bool AppendToSpoolCopy(Port* port, const uint8_t* data, uint32_t length);

// Writes what is gathered; the file then holds every byte appended.
bool FlushSpoolCopy(Port* port);

// Flushes and positions the copy at an offset of up to 4 GiB for reading.
bool SeekSpoolCopy(Port* port, uint32_t offset);

// Closes the copy (a copy that is not kept for the mail sender goes with
// its handle) and frees its buffer.
void CloseSpoolCopy(Port* port);
