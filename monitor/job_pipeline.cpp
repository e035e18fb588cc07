// A print job from StartDocPort through WritePort to EndDocPort: settings
// re-read, the spool copy that is the source of every resend, and the
// operations of the port kind's transport, the same for every kind.
#include "monitor/job_pipeline.h"

#include <stdlib.h>

#include "monitor/bounded_text.h"
#include "monitor/error_kinds.h"
#include "monitor/error_prompt.h"
#include "monitor/job_outcome.h"
#include "monitor/job_status.h"
#include "monitor/monitor_lock.h"
#include "monitor/port_list.h"
#include "monitor/registry_store.h"
#include "monitor/spool_copy.h"
#include "monitor/spooler_calls.h"
#include "transport/socket_layer.h"
#include "transport/transport.h"

namespace {
const DWORD kOpenRetryMs = 500;
const int kOpenTries = 120;
const int kJobReadTries = 120;
const DWORD kBlockSize = 16384;
const DWORD kAttemptPauseMs = 15000;
const DWORD kMaxRecord = 1 << 20;

Port* AsPort(HANDLE handle) { return static_cast<Port*>(handle); }

void OpenSpoolerPrinter(Port* port, LPSTR printerName) {
  MonitorLockGuard guard;
  const SpoolerCalls& spooler = Spooler();
  HANDLE printer = nullptr;
  if (!spooler.OpenPrinterA(printerName, &printer, nullptr)) printer = nullptr;
  port->printer = printer;
  port->printerAttributes = 0;
  if (!printer) return;
  DWORD needed = 0;
  spooler.GetPrinterA(printer, 5, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_5A) || needed > kMaxRecord) return;
  BYTE* record = static_cast<BYTE*>(calloc(1, needed));
  if (record && spooler.GetPrinterA(printer, 5, record, needed, &needed))
    port->printerAttributes = reinterpret_cast<PRINTER_INFO_5A*>(record)->Attributes;
  free(record);
}

bool RetryOpenPrinter(Port* port, LPSTR printerName) {
  for (int tries = 0; !port->printer; ++tries) {
    if (tries == kOpenTries) return false;
    Sleep(kOpenRetryMs);
    MonitorLockGuard guard;
    HANDLE printer = nullptr;
    if (Spooler().OpenPrinterA(printerName, &printer, nullptr)) port->printer = printer;
  }
  return true;
}

void ClosePrinterOf(Port* port) {
  MonitorLockGuard guard;
  if (port->printer) Spooler().ClosePrinter(port->printer);
  port->printer = nullptr;
}

// Whether the job streams as it comes or leaves from the spool copy at its
// end: the transport's choice, told whether the spooler knows the job's
// true size.
void ChooseSpoolMode(Port* port) {
  bool sizeKnown = false;
  BYTE* record = ReadJobRecord(port, 2, kJobReadTries);
  if (record) {
    const JOB_INFO_2A* job = reinterpret_cast<const JOB_INFO_2A*>(record);
    // A raw job the spooler is already printing, with its true size known,
    // can stream at once without being counted first.
    if (job->pDatatype && lstrcmpiA(job->pDatatype, "RAW") == 0 &&
        job->Status == JOB_STATUS_PRINTING &&
        !(port->printerAttributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) && port->NonSpool) {
      sizeKnown = true;
      port->jobSize = job->Size;
    }
    port->userName = DuplicateText(job->pUserName);
    port->documentName = DuplicateText(job->pDocument);
    free(record);
  }
  port->sendAtEnd = port->transport->SendsAtEnd(port, sizeKnown);
}

void ResetJobFields(Port* port, DWORD jobId) {
  port->file = INVALID_HANDLE_VALUE;
  port->socket = INVALID_SOCKET;
  port->jobId = jobId;
  port->jobStatus = 0;
  port->sentBytes = 0;
  port->spooledBytes = 0;
  port->jobSize = 0;
  port->ErrorKind = 0;
  port->resendWhole = false;
  free(port->userName);
  free(port->documentName);
  port->userName = port->documentName = nullptr;
  port->promptOpen = 0;
  port->endPending = 0;
  port->promptState = 0;
  port->promptMessage = 0;
  port->jobFailure = 0;
  port->announcedBytes = 0;
  port->holdsLastByte = 0;
}

// Sets up everything StartDocPort promises; false leaves the cleanup to
// the caller.
bool StartJob(Port* port, LPSTR printerName, DWORD jobId, const char* outputFile) {
  // A print processor that hands over no printer name (and job 0) leaves no
  // spooler job to ask about: the job runs without one.
  bool spoolerJob = printerName != nullptr;
  if (spoolerJob) OpenSpoolerPrinter(port, printerName);
  const char* jobName = (outputFile && *outputFile) ? outputFile : port->name;
  if (PortKeyExists(jobName)) {
    LoadPortSettings(port, jobName);
  } else {
    port->PrintMode = PM_OUTPUT_FILE;
  }
  const Transport* transport = TransportFor(port->PrintMode);
  port->transport = transport;
  if (transport->Prepare) transport->Prepare(port, jobId);
  ResetJobFields(port, jobId);
  if (spoolerJob && !RetryOpenPrinter(port, printerName)) return false;
  ChooseSpoolMode(port);
  if (transport->OpenDestination) return transport->OpenDestination(port, jobName);
  // Every other job keeps a spool copy, even while it streams: a printer
  // that is busy with another job turns it away after the last byte, and
  // the job is then sent again whole from this copy.
  return CreateSpoolCopy(port);
}

bool SendSpoolCopy(Port* port, uint8_t* block) {
  const Transport* transport = port->transport;
  if (port->sentBytes && port->endPending && transport->FinishPending)
    return transport->FinishPending(port);
  if (!SeekSpoolCopy(port, port->sentBytes)) return false;
  port->jobSize = port->spooledBytes;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(port->file, block, kBlockSize, &got, nullptr)) return false;
    if (got == 0) return true;
    uint32_t taken = 0;
    if (!transport->Write(port, block, got, &taken)) return false;
  }
}

// The user (or a silent retry) has already agreed to send the job again
// from its first byte: no further prompt and no pause.
bool ResendAgreed(const Port* port) { return port->resendWhole; }

bool SendJobAtEnd(Port* port) {
  if (port->transport->SendWhole) return port->transport->SendWhole(port);
  uint8_t* block = static_cast<uint8_t*>(malloc(kBlockSize));
  if (!block) return false;
  bool sent = false;
  for (;;) {
    uint32_t status = 0;
    UpdateJobStatus(port, 0, 0, &status);
    if (!WaitWhilePaused(port, status)) {
      FailJob(port, JF_DELETED);
      break;
    }
    if ((port->flags & PF_IN_ERROR) && !ResendAgreed(port) && !TransmissionErrorPrompt(port)) {
      FailJob(port, JF_DECLINED);
      break;
    }
    UpdateJobStatus(port, JOB_STATUS_PRINTING, JOB_STATUS_ERROR, nullptr);
    port->resendWhole = false;
    if (SendSpoolCopy(port, block)) {
      sent = true;
      break;
    }
    // A failure for good (a count that cannot match) is not retried.
    if (JobFailed(port)) break;
    // A retry already agreed to that needs the job whole again starts over
    // at once (the sent bytes are back at 0).
    if (ResendAgreed(port)) continue;
    SetPortFlags(port, PF_IN_ERROR, 0);
    UpdateJobStatus(port, JOB_STATUS_ERROR, JOB_STATUS_PRINTING, &status);
    if (!WaitWhilePaused(port, status)) {
      FailJob(port, JF_DELETED);
      break;
    }
    Sleep(kAttemptPauseMs);
  }
  free(block);
  return sent;
}

void EndJobCleanup(Port* port, bool abortive) {
  if (port->printer) {
    port->printerStatus = 0;
    SetPrinterStatus(port);
    ClosePrinterOf(port);
  }
  CloseSpoolCopy(port);
  free(port->userName);
  free(port->documentName);
  port->userName = port->documentName = nullptr;
  CloseSocket(port, &port->socket, abortive);
}

// Ends the job with the peer; a peer that wants the whole job again gets it
// from the spool copy, and is asked again how it ended.
void FinishJob(Port* port) {
  const Transport* transport = port->transport;
  if (!transport->Finish) return;
  while (transport->Finish(port) == FINISH_SEND_AGAIN) {
    port->sentBytes = 0;
    if (!SendJobAtEnd(port)) {
      if (!JobFailed(port)) FailJob(port, JF_TRANSPORT);
      if (transport->Abort) transport->Abort(port);
      return;
    }
  }
}

// The last look before a job is called done: the transport's own (every
// byte went out, a count matches), and a job that was streamed as it came
// was not deleted on the way (the spooler then stops giving bytes, so what
// went out is only part of the job) unless its peer confirmed it whole.
void CheckDelivered(Port* port, bool streamed) {
  const Transport* transport = port->transport;
  bool confirmedWhole = transport->CheckDelivered && transport->CheckDelivered(port);
  if (streamed && !confirmedWhole && JobIsDeletingNow(port)) FailJob(port, JF_DELETED);
}

// The bytes' holder (the spool copy, or the output file that is the job's
// only one) refused them: the job fails with the system's reason.
BOOL RefuseWrite(Port* port) {
  DWORD error = GetLastError();
  SetPortFlags(port, PF_WRITE_FAILED, 0);
  FailJob(port, JF_WRITE_FAILED);
  SetLastError(error ? error : ERROR_WRITE_FAULT);
  return FALSE;
}

BOOL FailWrite(Port* port) {
  if (!JobFailed(port)) FailJob(port, JF_TRANSPORT);
  SetLastError(JobFailureError(port->jobFailure));
  return FALSE;
}

// A piece that failed while the job streamed: the transport says what
// becomes of the job.
BOOL AfterFailedPiece(Port* port) {
  if (JobFailed(port)) return FailWrite(port);
  StreamFailure fate =
      port->transport->WriteFailed ? port->transport->WriteFailed(port) : STREAM_FAILED;
  switch (fate) {
    case STREAM_FROM_SPOOL_COPY:
      // The rest of the job goes to the spool copy and leaves from there.
      port->sendAtEnd = true;
      return TRUE;
    case STREAM_RESEND_WHOLE:
      // The job goes again whole from the spool copy, which holds every
      // piece so far, this one too; it streams on from there.
      port->sentBytes = 0;
      if (SendJobAtEnd(port)) return TRUE;
      return FailWrite(port);
    case STREAM_REFUSED:
      return RefuseWrite(port);
    case STREAM_FAILED:
      break;
  }
  return FailWrite(port);
}

const char* OutputFileOf(DWORD level, LPBYTE docInfo) {
  if (!docInfo) return nullptr;
  return level == 2 ? reinterpret_cast<DOC_INFO_2A*>(docInfo)->pOutputFile
                    : reinterpret_cast<DOC_INFO_1A*>(docInfo)->pOutputFile;
}
}  // namespace

BOOL WINAPI StartDocPort(HANDLE handle, LPSTR printerName, DWORD jobId, DWORD level,
                         LPBYTE docInfo) {
  Port* port = AsPort(handle);
  if (!port || !PortIsListed(port)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (level != 1 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (level == 2 && docInfo && reinterpret_cast<DOC_INFO_2A*>(docInfo)->dwMode == 1) {
    SetLastError(ERROR_CANTREAD);
    return FALSE;
  }
  {
    // Claimed at once, so that two spooler threads cannot both start a job.
    MonitorLockGuard guard;
    if (port->flags & PF_JOB) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
    port->flags |= PF_JOB;
  }
  if (!StartJob(port, printerName, jobId, OutputFileOf(level, docInfo))) {
    DWORD error = GetLastError();
    CloseSpoolCopy(port);
    ClosePrinterOf(port);
    SetPortFlags(port, 0, PF_JOB);
    SetLastError(error);
    return FALSE;
  }
  // The watch only reads the spooler job; without one there is nothing to watch.
  if (port->printer) StartStatusThread(port);
  return TRUE;
}

BOOL WINAPI WritePort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD written) {
  Port* port = AsPort(handle);
  if (written) *written = 0;
  if (!port || !(port->flags & PF_JOB) || (!buffer && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A job that has failed for good sends nothing more: later bytes after a
  // gap would print as a whole job.
  if (JobFailed(port)) {
    SetLastError(JobFailureError(port->jobFailure));
    return FALSE;
  }
  const Transport* transport = port->transport;
  bool spoolCopy = !transport->OpenDestination && port->file != INVALID_HANDLE_VALUE;
  if (spoolCopy) {
    if (!AppendToSpoolCopy(port, buffer, size)) return RefuseWrite(port);
    port->spooledBytes += size;
  }
  if (!port->sendAtEnd) {
    uint32_t taken = 0;
    if (!transport->Write(port, buffer, size, &taken) && !AfterFailedPiece(port)) return FALSE;
  }
  if (written) *written = size;
  SetLastError(0);
  return TRUE;
}

BOOL WINAPI EndDocPort(HANDLE handle) {
  Port* port = AsPort(handle);
  if (!port || !(port->flags & PF_JOB)) return TRUE;
  // Every byte is in the copy before anything is sent or mailed from it.
  if (!FlushSpoolCopy(port)) SetPortFlags(port, PF_WRITE_FAILED, 0);
  if (port->flags & PF_WRITE_FAILED) FailJob(port, JF_WRITE_FAILED);
  bool streamed = !port->sendAtEnd;
  if (!JobFailed(port) && !streamed && !SendJobAtEnd(port)) FailJob(port, JF_TRANSPORT);
  FinishJob(port);
  if (!JobFailed(port)) CheckDelivered(port, streamed);
  // Where the close ends the data (LPR without a byte count, Raw), only a
  // complete job gets a normal close; every other is reset below, so
  // nothing partial prints.
  if (!JobFailed(port)) CloseSocket(port, &port->socket, false);
  ClosePromptIfOpen(port);
  // A status thread that does not stop in time stays the port's: the port
  // stays in use until it ends, and the next job gets a watch of its own.
  StopStatusThread(port);
  uint32_t failure = port->jobFailure;
  EndJobCleanup(port, failure != 0);
  SetPortFlags(port, 0, PF_JOB | PF_WRITE_FAILED | PF_IN_ERROR);
  if (failure) {
    SetLastError(JobFailureError(failure));
    return FALSE;
  }
  return TRUE;
}
