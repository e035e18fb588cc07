#include "ipp/ipp_job.h"

#include "ipp/ipp_decoding.h"
#include "ipp/ipp_http.h"
#include "ipp/ipp_requests.h"
#include "monitor/error_prompt.h"
#include "monitor/job_outcome.h"
#include "monitor/job_status.h"
#include "monitor/monitor_lock.h"
#include "transport/socket_layer.h"
#include "transport/transports.h"

namespace {
const uint32_t kDeletingTimeoutMs = 180000;
const uint8_t kLastChunk[] = {'0', '\r', '\n', '\r', '\n'};

// The answer to a failure was to give up: that is the job's outcome, so no
// loop further out asks about the same failure again.
bool GiveUpJob(Port* port) {
  CancelSpoolerJob(port);
  FailJob(port, JF_DECLINED);
  return false;
}

bool IsPrinterStateKind(uint32_t kind) {
  return kind == kSocketTimedOut || (kind >= kIppPrinterProcessing && kind <= kIppNotAccepting);
}

// The document bytes a counted request announces: those of the request
// already open, or those the next one will announce.
uint32_t ContentLengthOf(const Port* port) {
  return (port->flags & PF_CONNECTED) ? port->announcedBytes : port->jobSize;
}

// With a Content-Length the printer reads exactly that many bytes: one
// past it would be read as the start of the next request.
bool FitsContentLength(const Port* port, uint32_t length) {
  if (port->ipp->Chunked) return true;
  uint32_t announced = ContentLengthOf(port);
  return port->sentBytes <= announced && length <= announced - port->sentBytes;
}

// The printer holds the whole body: only then does it make a job of it.
// A chunked body is whole only with its last chunk, which is still to go.
bool BodyIsWhole(const Port* port) {
  return !port->ipp->Chunked && port->sentBytes == port->announcedBytes && !port->holdsLastByte;
}

// A job streamed with the spooler's size ends its body only at the end of
// the job: a printer given its last byte at once would make a job of it
// even when more bytes than announced come next.
bool HoldsBackLastByte(const Port* port, uint32_t length) {
  return !port->ipp->Chunked && !port->sendAtEnd && length > 0 &&
         port->sentBytes + length == ContentLengthOf(port);
}
}  // namespace

bool IppPrinterWantsCredentials(const Port* port) {
  return port->ErrorKind == kIppHttpUnauthorized || port->ErrorKind == kIppNotAuthenticated ||
         port->ErrorKind == kIppNotAuthorized;
}

bool IppPrinterWasBusy(const Port* port) {
  return port->ErrorKind == kIppServerBusy || port->ErrorKind == kIppServiceUnavailable;
}

void MarkJobError(Port* port, bool on) {
  if (on) {
    UpdateJobStatus(port, JOB_STATUS_ERROR, JOB_STATUS_PRINTING, nullptr);
    SetPortFlags(port, PF_IN_ERROR, 0);
  } else {
    UpdateJobStatus(port, JOB_STATUS_PRINTING, JOB_STATUS_ERROR, nullptr);
    SetPortFlags(port, 0, PF_IN_ERROR);
  }
}

namespace {
// Sends one frame of a request body, asking what to do when it fails and
// going on where it stopped; every byte that went out is added to counter.
bool IppSendWithRetry(Port* port, SOCKET s, const uint8_t* data, uint32_t length,
                      uint32_t* counter, bool checkCancel) {
  for (;;) {
    DWORD attemptStart = GetTickCount();
    uint32_t before = *counter;
    if (SendWithTimeout(port, s, data, length, counter, checkCancel)) return true;
    uint32_t wentOut = *counter - before;
    if (JobIsDeletingNow(port)) return false;
    MarkJobError(port, true);
    // a time-out may be the printer's doing: its state says what to tell the user
    if (port->ErrorKind == kSocketTimedOut) VerifyPrinterState(port, ASK_STATE);
    // Only a wait on the printer keeps the request worth going on with;
    // any other failure is asked about once, by IppWrite, which starts the
    // request again.
    if (!IsPrinterStateKind(port->ErrorKind)) return false;
    FailureAnswer answer = AnswerTransmissionError(port);
    if (answer == ANSWER_GIVE_UP) return GiveUpJob(port);
    if (answer == ANSWER_RETRY_UNASKED && !PauseBeforeRetry(port, attemptStart)) return false;
    data += wentOut;
    length -= wentOut;
  }
}

}  // namespace

bool CheckPrinterForJob(Port* port) {
  if (!VerifyPrinterState(port, ASK_STATE_AND_ACCEPTING)) return false;
  if (port->printerStatus) {
    if (!(port->flags & PF_POLL_RUN) && (port->ipp->StateFlags & IPP_REASON_ERROR))
      StartPollThread(port);
    SetPrinterStatus(port);
  }
  return true;
}

bool IppStartJob(Port* port) {
  // after a retry that set the sent bytes back, the request may still be open
  if (port->flags & PF_CONNECTED) return true;
  if (!IppConnect(port, &port->socket, true)) {
    CloseSocket(port, &port->socket, false);
    if (port->ErrorKind == 0) port->ErrorKind = kIppNotReachable;
    return false;
  }
  if (!SendPrintJob(port, IppSendWithRetry)) {
    // a request cut short ends with a reset, so the printer never takes it for whole
    CloseSocket(port, &port->socket, true);
    if (port->ErrorKind == kSocketTimedOut) port->ErrorKind = kIppNoResponse;
    return false;
  }
  SetPortFlags(port, PF_CONNECTED, 0);
  return true;
}

bool IppWriteOnce(Port* port, const uint8_t* data, uint32_t length) {
  port->ErrorKind = 0;
  if (port->sentBytes == 0 && !(CheckPrinterForJob(port) && IppStartJob(port))) return false;
  uint32_t counter = 0;
  bool ok = SendIppBody(port, port->socket, data, length, &counter, true, IppSendWithRetry);
  port->sentBytes += counter;
  return ok;
}

void IppWriteSucceeded(Port* port) {
  if (port->flags & (PF_IN_ERROR | PF_POLL_RUN)) {
    VerifyPrinterState(port, ASK_STATE);
    {
      // a poll the check may have started hands its state over under the lock
      MonitorLockGuard guard;
      port->printerStatus &= ~kPrinterStatusProcessing;
    }
    SetPrinterStatus(port);
    MarkJobError(port, false);
  }
  ClosePromptIfOpen(port);
}

namespace {
// After a retry the same piece may go again only on the request it belongs
// to: the one still open with nothing of the piece sent, or a new one when
// the piece is the first of the job. Any other new request would start in
// the middle of the job, and the printer would print the tail as if whole.
bool PieceCanGoAgain(const Port* port, bool startsJob, uint32_t sentBefore) {
  bool connected = (port->flags & PF_CONNECTED) != 0;
  if (connected) return port->sentBytes == sentBefore;
  return startsJob && port->sentBytes == 0;
}

// A job deleted while its piece was being sent.
bool EndDeletedWrite(Port* port) {
  // a chunked body is still closed properly at the end of the job
  if (!port->ipp->Chunked) CloseSocket(port, &port->socket, true);
  return false;
}
}  // namespace

bool IppWrite(Port* port, const uint8_t* data, uint32_t length, uint32_t* taken) {
  *taken = 0;
  if (!FitsContentLength(port, length)) {
    // More bytes than announced: nothing of them goes out, and the request
    // is reset, never ended as if it were whole.
    FailJob(port, JF_COUNT_MISMATCH);
    CloseSocket(port, &port->socket, true);
    return false;
  }
  uint32_t sentBefore = port->sentBytes;
  bool startsJob = sentBefore == 0;
  bool holdBack = HoldsBackLastByte(port, length);
  for (;;) {
    DWORD attemptStart = GetTickCount();
    if (IppWriteOnce(port, data, holdBack ? length - 1 : length)) {
      if (holdBack) {
        port->heldLastByte = data[length - 1];
        port->holdsLastByte = 1;
        ++port->sentBytes;
      }
      IppWriteSucceeded(port);
      *taken = length;
      return true;
    }
    if (JobIsDeletingNow(port)) return EndDeletedWrite(port);
    // given up on where the failure was met: asked once, not again here
    if (JobFailed(port)) return false;
    if (!IsPrinterStateKind(port->ErrorKind)) CloseSocket(port, &port->socket, true);
    MarkJobError(port, true);
    FailureAnswer answer = AnswerTransmissionError(port);
    if (answer == ANSWER_GIVE_UP) return GiveUpJob(port);
    // A failure that comes back at once (a refused connection, a printer
    // that takes no jobs) would otherwise be retried without end at full speed.
    if (answer == ANSWER_RETRY_UNASKED && !PauseBeforeRetry(port, attemptStart))
      return EndDeletedWrite(port);
    if (!PieceCanGoAgain(port, startsJob, sentBefore)) {
      // the broken request ends with a reset; the job goes again from its first byte
      CloseSocket(port, &port->socket, true);
      port->sentBytes = 0;
      port->resendWhole = true;
      return false;
    }
  }
}

bool CancelIppJob(Port* port) {
  SOCKET* status = &port->ipp->StatusSocket;
  bool ok = IppConnect(port, status, false) && SendCancelJob(port) &&
            ReadHttpResponse(port, *status, false);
  CloseSocket(nullptr, status, false);
  return ok;
}

bool IppEndJob(Port* port) {
  if (port->flags & PF_POLL_RUN) StopPollThread(port);
  if (port->socket == INVALID_SOCKET) return true;
  bool deleting = JobIsDeletingNow(port);
  if (!port->ipp->Chunked && port->sentBytes != port->announcedBytes && !deleting &&
      !JobFailed(port)) {
    // Fewer bytes than announced: the printer would wait for the rest.
    FailJob(port, JF_COUNT_MISMATCH);
  }
  if ((deleting || JobFailed(port)) && !BodyIsWhole(port)) {
    // A printer makes a job of a body as soon as it ends (before it even
    // answers), so a deleted or cut-short job's body never ends: the reset
    // leaves the printer a broken request and no job, and with no job-id
    // from it there is nothing to cancel.
    CloseSocket(port, &port->socket, true);
    return false;
  }
  if (port->holdsLastByte) {
    // No byte more came: now the body may end.
    port->holdsLastByte = 0;
    if (!SendWithTimeout(port, port->socket, &port->heldLastByte, 1, nullptr, !deleting)) {
      CloseSocket(port, &port->socket, true);
      return false;
    }
  }
  if (deleting) port->CmdTmout = port->DatTmout = kDeletingTimeoutMs;
  if (port->ipp->Chunked) {
    while (!SendWithTimeout(port, port->socket, kLastChunk, sizeof kLastChunk, nullptr,
                            !deleting)) {
      if (!deleting) port->ErrorKind = kIppBodyEndFailed;
      if (deleting || !TransmissionErrorPrompt(port)) {
        CloseSocket(port, &port->socket, true);
        return false;
      }
    }
  }
  // Only the job-id of this request's own answer may be cancelled later.
  port->ipp->JobId = 0;
  bool ok = ReadHttpResponse(port, port->socket, false);
  CloseSocket(port, &port->socket, !ok);
  // a busy printer, or one that wants credentials, gets the job again;
  // any other refusal is told (and given up on) as every failure is
  if (!ok && IsIppStatusError(port->ErrorKind) && !IppPrinterWasBusy(port) &&
      !IppPrinterWantsCredentials(port))
    TransmissionErrorPrompt(port);
  if (deleting && port->ipp->JobId) return CancelIppJob(port);
  return ok;
}
