#include "monitor/error_prompt.h"

#include "monitor/bounded_text.h"
#include "monitor/error_kinds.h"
#include "monitor/job_status.h"
#include "monitor/monitor_lock.h"
#include "monitor/owned_thread.h"
#include "monitor/password_dialog.h"
#include "monitor/retry_prompt_dialog.h"
#include "res/resource_ids.h"
#include "ui/shared/ini_texts.h"

namespace {

const DWORD kPromptPollInterval = 100;
// The dialog sees a close request at its next timer tick: within a second
// once it flashes, at the 10-s mark before; one second more lets its
// thread leave.
const DWORD kCloseAcknowledgeMs = 11000;
const DWORD kPromptLeaveMs = 10000;
const uint8_t kIppSeverityError = 8;
const uint32_t kPrinterStatusOffline = 0x80;  // PRINTER_STATUS_OFFLINE

// Between attempts that nobody was asked about, as between the attempts at
// the end of a job; looked at in slices so that a deletion ends it soon.
const DWORD kRetryPauseMs = 15000;
const DWORD kRetryPauseSliceMs = 250;

const UINT kExclamation = MB_ICONEXCLAMATION;
const UINT kStop = MB_ICONHAND;
const UINT kRetryCancel = MB_RETRYCANCEL | MB_ICONEXCLAMATION;

// Messages of print jobs have no owner.
int ShowJobMessage(const char* key, UINT style, const IniArg& argument = IniArg()) {
  return ShowIniMessage(nullptr, kMessageIni, "MESSAGE", key, "TITLE", style, argument);
}

bool GiveUpWith(const char* key, UINT style) {
  ShowJobMessage(key, style);
  return false;
}

// Shows the retry prompt, or answers retry when one is already up, and
// waits for the answer without holding anything the prompt needs.
FailureAnswer AskThroughRetryPrompt(Port* port, uint32_t messageId) {
  port->promptMessage = messageId;
  if (port->promptOpen) return ANSWER_RETRY_UNASKED;
  port->promptOpen = 1;
  if (!StartRetryPromptThread(port)) {
    port->promptOpen = 0;
    return ANSWER_GIVE_UP;
  }
  for (;;) {
    Sleep(kPromptPollInterval);
    if (port->promptState == PROMPT_RETRYING_ALONE) return ANSWER_RETRY_UNASKED;
    if (!port->promptOpen) {
      MemoryBarrier();
      bool retry = port->promptState == PROMPT_RETRY;
      // The answer is in; the thread is only leaving. Waited for so that the
      // next prompt of the job finds its place free.
      JoinOwnedThread(port, &port->promptThread, kPromptLeaveMs);
      return retry ? ANSWER_RETRY_ASKED : ANSWER_GIVE_UP;
    }
  }
}

FailureAnswer Asked(bool retry) { return retry ? ANSWER_RETRY_ASKED : ANSWER_GIVE_UP; }

// The settings name nothing to connect to: said once, with what is wrong.
FailureAnswer ReportUnusableSettings(Port* port) {
  ClosePromptIfOpen(port);
  const IppSettings* ipp = port->PrintMode == PM_IPP ? port->ipp : nullptr;
  char value[300] = "";
  const char* key = "IDS_INVALID_URI";
  if (ipp && port->ErrorKind == kIppUnusableProxyName) {
    key = "IDS_INVALID_PROXYNAME";
    CopyField(value, ipp->ProxyName);
  } else if (ipp && port->ErrorKind == kIppUnusableProxyPort) {
    key = "IDS_INVALID_PROXYNUMBER";
    FormatText(value, sizeof value, "%s:%u", ipp->ProxyName, static_cast<unsigned>(ipp->ProxyNum));
  } else if (ipp) {
    CopyField(value, ipp->URL);
  }
  ShowIniMessageNaming(nullptr, kMessageIni, "MESSAGE", key, "TITLE", kStop, value);
  return ANSWER_GIVE_UP;
}

// A general failure: the job can only be sent again from its beginning.
bool AskRestartFromTop(Port* port) {
  ClosePromptIfOpen(port);
  port->sentBytes = 0;
  return ShowJobMessage("IDS_LPR_RETRY_TOP", kRetryCancel) == IDRETRY;
}

bool AskForCredentials(Port* port) {
  ClosePromptIfOpen(port);
  IppSettings* ipp = port->PrintMode == PM_IPP ? port->ipp : nullptr;
  if (ipp && AskIppCredentials(ipp)) return true;
  return GiveUpWith("IDS_IPP_NOT_AUTHORIZED", kStop);
}

bool ReportIppStatus(Port* port) {
  ClosePromptIfOpen(port);
  port->sentBytes = 0;
  char code[16];
  FormatText(code, sizeof code, "%04x", static_cast<unsigned>(port->ErrorKind));
  ShowJobMessage("IDS_IPP_SEND_ERR_CODE", kStop, IniArg(code));
  return false;
}

}  // namespace

FailureAnswer AnswerTransmissionError(Port* port) {
  uint32_t kind = port->ErrorKind;
  switch (kind) {
    case kSocketFailed:
    case kIppBadResponse:
      ClosePromptIfOpen(port);
      return Asked(GiveUpWith("IDS_IPP_SEND_ERROR", kStop));
    case kSocketTimedOut:
      return AskThroughRetryPrompt(port, IDS_MASTER_LPR_RETRY);
    case kNoSocket:  // no retry makes TCP/IP appear
      ClosePromptIfOpen(port);
      return Asked(GiveUpWith("IDS_WINSOCK_ERROR", kExclamation));
    case kServerNoAnswer:
      return Asked(GiveUpWith("IDS_SMTP_SERVER_NONE", kExclamation));
    case kServerError:
      return Asked(GiveUpWith("IDS_SMTP_SERVER_ERROR", kExclamation));
    case kProtocolError:
    case kJobUnreadable:
      return Asked(GiveUpWith("IDS_SMTP_PROTOCOL_ERROR", kExclamation));
    case kAddressWrong:
      return Asked(GiveUpWith("IDS_SMTP_ADDRMISS", kExclamation));
    case kAuthFailed:
      return Asked(GiveUpWith("IDS_IPP_NOT_AUTHORIZED", kExclamation));
    case kTooManyParts:
      return Asked(GiveUpWith("IDS_SMTP_OVER_DIVISION", kExclamation));
    case kIppNotReachable:  // its poll decides
    case kIppNotAccepting:  // for now
    case kLprOpenFailed:
      return ANSWER_RETRY_UNASKED;
    case kIppConnectFailed:
      if (port->Reconnection) return ANSWER_RETRY_UNASKED;
      return Asked(ShowJobMessage("IDS_IPP_TIMEOUT", kRetryCancel) == IDRETRY);
    case kIppPrinterProcessing:
      if (PrinterIsBack(port)) return ANSWER_RETRY_UNASKED;
      return AskThroughRetryPrompt(port, IDS_MASTER_IPP_RETRY);
    case kIppPrinterStopped:
      SetPrinterStatus(port);
      return AskThroughRetryPrompt(port, IDS_MASTER_IPP_RETRY);
    case kIppNoResponse:
      return AskThroughRetryPrompt(port, IDS_MASTER_IPP_TIMEOUT);
    case kIppBodyEndFailed:
      return Asked(ShowJobMessage("IDS_IPP_RETRY", kRetryCancel) == IDRETRY);
    case kIppUnusableUrl:
    case kIppUnusableProxyName:
    case kIppUnusableProxyPort:
      return ReportUnusableSettings(port);
    case kLprQueueRefused:
      return AskThroughRetryPrompt(port, IDS_MASTER_LPR_QUEUE_ERR);
    case kLprConnectFailed:
    case kRawConnectFailed:
      if (port->Reconnection) return ANSWER_RETRY_UNASKED;
      return Asked(AskRestartFromTop(port));
    case kIppForbidden:
      ClosePromptIfOpen(port);
      return Asked(GiveUpWith("IDS_IPP_FORBIDDEN", kStop));
    case kIppNotAuthenticated:
    case kIppNotAuthorized:
      return Asked(AskForCredentials(port));
  }
  if (IsIppStatusError(kind)) return Asked(ReportIppStatus(port));
  return Asked(AskRestartFromTop(port));
}

bool TransmissionErrorPrompt(Port* port) { return AnswerTransmissionError(port) != ANSWER_GIVE_UP; }

bool PauseBeforeRetry(Port* port, DWORD attemptStart) {
  for (;;) {
    if (JobIsDeletingNow(port)) return false;
    DWORD waited = GetTickCount() - attemptStart;
    if (waited >= kRetryPauseMs) return true;
    DWORD left = kRetryPauseMs - waited;
    Sleep(left < kRetryPauseSliceMs ? left : kRetryPauseSliceMs);
  }
}

bool ClosePromptIfOpen(Port* port) {
  if (!port->promptOpen) return true;
  {
    MonitorLockGuard guard;
    port->promptState = PROMPT_CLOSE_REQUESTED;
  }
  // The dialog answers the request by ending; its thread then leaves.
  bool ended = JoinOwnedThread(port, &port->promptThread, kCloseAcknowledgeMs);
  if (!ended) {
    // Given up: the prompt is no longer this job's, so whenever it does end
    // it neither answers nor cancels anything.
    InterlockedIncrement(&port->promptSequence);
  }
  port->promptOpen = 0;
  return ended;
}

bool PrinterIsBack(Port* port) {
  bool ippInError = port->PrintMode == PM_IPP && port->ipp &&
                    (port->ipp->StateFlags & kIppSeverityError);
  bool back = !ippInError && !(port->printerStatus & kPrinterStatusOffline);
  if (back) ClosePromptIfOpen(port);
  SetPrinterStatus(port);
  return back;
}
