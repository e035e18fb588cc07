// The IPP port as a transport: what the pipeline calls for an IPP job
// beside IppWrite, and the end of the job with the printer's answer.
#include "ipp/ipp_job.h"
#include "monitor/error_prompt.h"
#include "monitor/job_outcome.h"
#include "monitor/job_status.h"
#include "transport/socket_layer.h"
#include "transport/transports.h"

namespace {
const DWORD kBusyPauseMs = 3000;
const DWORD kBusyLookMs = 250;

// The printer's id of the last job stays behind in the settings: a
// deleted job must never cancel that job, delivered long ago.
void ForgetLastJobId(Port* port, DWORD) { port->ipp->JobId = 0; }

// A counted request announces the job's length, which only the spool copy
// knows, unless the spooler already knows the job's true size.
bool IppSendsAtEnd(const Port* port, bool sizeKnown) { return !port->ipp->Chunked && !sizeKnown; }

StreamFailure IppWriteFailed(Port* port) {
  if (port->resendWhole) {
    // The retry needs a new request, which must carry the job from its
    // first byte: the spool copy holds every piece so far, this one too.
    // A request announced with the spooler's full length cannot restart
    // part way, so that job fails.
    if (port->ipp->Chunked) return STREAM_RESEND_WHOLE;
    FailJob(port, JF_TRANSPORT);
    return STREAM_FAILED;
  }
  // The IPP send gives up only for a deleted job or a declined retry, and
  // either way the spooler job is going away.
  FailJob(port, JobIsDeletingNow(port) ? JF_DELETED : JF_DECLINED);
  return STREAM_FAILED;
}

// Waits before a job the printer turned away as busy is sent again; false
// when the job was deleted meanwhile.
bool WaitForBusyPrinter(Port* port) {
  for (DWORD waited = 0; waited < kBusyPauseMs; waited += kBusyLookMs) {
    if (JobIsDeletingNow(port)) return false;
    Sleep(kBusyLookMs);
  }
  return !JobIsDeletingNow(port);
}

// Ends an IPP job: the last chunk and the printer's answer. A printer busy
// with another job answers busy (or service unavailable) and takes the job
// a little later, so it gets the job again from the spool copy, without
// asking, until it takes it or the user deletes it. A printer that wants
// credentials gets the job again once the user has given them.
FinishResult IppFinishJob(Port* port) {
  // A job cut short for any reason but a deletion (which the printer is told
  // of by Cancel-Job) must not be closed as whole: its request is reset.
  if (JobFailed(port) && !JobIsDeletingNow(port)) CloseSocket(port, &port->socket, true);
  if (IppEndJob(port)) return FINISH_DONE;
  if (JobIsDeletingNow(port)) {
    FailJob(port, JF_DELETED);
    return FINISH_DONE;
  }
  if (JobFailed(port)) return FINISH_DONE;
  if (IppPrinterWasBusy(port)) {
    if (!WaitForBusyPrinter(port)) {
      FailJob(port, JF_DELETED);
      return FINISH_DONE;
    }
    return FINISH_SEND_AGAIN;
  }
  if (IppPrinterWantsCredentials(port)) {
    // The printer read the whole job and wants to know who sends it: the
    // password dialog asks, and the job goes again with what was given.
    if (TransmissionErrorPrompt(port)) return FINISH_SEND_AGAIN;
    // Declined, as at the printer check before the job: the spooler job is
    // cancelled, not left printing with nobody to send it.
    CancelSpoolerJob(port);
    FailJob(port, JF_DECLINED);
    return FINISH_DONE;
  }
  FailJob(port, JF_TRANSPORT);
  return FINISH_DONE;
}

// What did go out of a failed send-again ends with a reset, never as a
// whole job.
void IppAbortJob(Port* port) { IppEndJob(port); }

}  // namespace

const Transport kIppTransport = {
    ForgetLastJobId,  // Prepare
    IppSendsAtEnd,    // SendsAtEnd
    nullptr,          // OpenDestination
    nullptr,          // KeepSpoolCopy
    IppWrite,         // Write
    IppWriteFailed,   // WriteFailed
    nullptr,          // SendWhole
    nullptr,          // FinishPending
    IppFinishJob,     // Finish
    IppAbortJob,      // Abort
    nullptr,          // CheckDelivered
};
