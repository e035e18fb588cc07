// The one outcome of a port's job. Every step that can lose the job (the
// transport, a declined prompt, a deletion, a byte count that does not
// match, a spool or output file that cannot be written) records why here,
// and EndDocPort answers from it: a job that did not deliver every byte is
// never reported done, and its connection ends with a reset.
#pragma once
#include <stdint.h>
#include "monitor/port.h"

enum JobFailure : uint32_t {
  JF_TRANSPORT = 0x1,       // the transport gave up
  JF_DECLINED = 0x2,        // the user declined to retry
  JF_DELETED = 0x4,         // the spooler job was deleted
  JF_COUNT_MISMATCH = 0x8,  // the bytes do not match the count announced
  JF_WRITE_FAILED = 0x10,   // the spool copy or the output file refused bytes
};

inline void FailJob(Port* port, uint32_t why) {
  InterlockedOr(reinterpret_cast<volatile LONG*>(&port->jobFailure), static_cast<LONG>(why));
}
inline bool JobFailed(const Port* port) { return port->jobFailure != 0; }

// The last error an entry point leaves for a failed job.
inline DWORD JobFailureError(uint32_t failure) {
  if (failure & (JF_DELETED | JF_DECLINED)) return ERROR_PRINT_CANCELLED;
  if (failure & JF_COUNT_MISMATCH) return ERROR_INVALID_DATA;
  return ERROR_WRITE_FAULT;
}
