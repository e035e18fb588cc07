// Raw ports: the job's bytes unchanged over one TCP connection. A send
// time-out is asked about here and resumed on the same connection; other
// failures hand the job back to the pipeline to send from its spool copy.
#include <string.h>

#include "monitor/error_prompt.h"
#include "monitor/job_outcome.h"
#include "monitor/job_status.h"
#include "monitor/monitor_lock.h"
#include "transport/raw_client.h"
#include "transport/socket_layer.h"
#include "transport/transports.h"

namespace {
const DWORD kBusyPortPauseMs = 500;
}  // namespace

bool RawConnect(Port* port) {
  sockaddr_in remote = {};
  remote.sin_family = AF_INET;
  if (!ResolveHost(port->raw->HostName, &remote.sin_addr)) return false;
  remote.sin_port = htons(port->raw->PortNum);
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);

  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (attempt) Sleep(kBusyPortPauseMs);
    port->socket = OpenTcpSocket(port);
    if (port->socket == INVALID_SOCKET) return false;
    if (ConnectSocket(port->socket, &local, &remote)) return true;
    int error = WSAGetLastError();
    CloseSocket(port, &port->socket, false);
    if (!IsPortInUse(error)) {
      port->ErrorKind = kRawConnectFailed;
      return false;
    }
  }
  return false;
}

bool RawSend(Port* port, const uint8_t* buffer, uint32_t length, uint32_t* sent) {
  port->ErrorKind = 0;
  *sent = 0;
  // A job that has sent nothing yet connects; a retry after a time-out on
  // the very first bytes still has its connection and goes on with it.
  if (port->sentBytes == 0 && port->socket == INVALID_SOCKET) {
    if (!RawConnect(port)) {
      CloseSocket(port, &port->socket, true);
      return false;
    }
    SetPortFlags(port, PF_CONNECTED, 0);
  }
  bool ok = SendBuffer(port, port->socket, buffer, length, sent, true);
  port->sentBytes += *sent;
  return ok;
}

bool RawWrite(Port* port, const uint8_t* buffer, uint32_t length, uint32_t* taken) {
  uint32_t offset = 0;
  for (;;) {
    uint32_t sent = 0;
    if (RawSend(port, buffer + offset, length - offset, &sent)) {
      if (port->flags & PF_IN_ERROR) {
        UpdateJobStatus(port, JOB_STATUS_PRINTING, JOB_STATUS_ERROR, nullptr);
        SetPortFlags(port, 0, PF_IN_ERROR);
      }
      ClosePromptIfOpen(port);
      if (taken) *taken = offset + sent;
      return true;
    }
    if (JobIsDeletingNow(port)) {
      FailJob(port, JF_DELETED);
      CloseSocket(port, &port->socket, true);
      return false;
    }
    UpdateJobStatus(port, JOB_STATUS_ERROR, JOB_STATUS_PRINTING, nullptr);
    SetPortFlags(port, PF_IN_ERROR, 0);
    if (port->ErrorKind == kSocketFailed) port->ErrorKind = 0;
    if (port->ErrorKind != kSocketTimedOut) {
      CloseSocket(port, &port->socket, true);
      port->sendAtEnd = 1;
      return false;
    }
    if (!TransmissionErrorPrompt(port)) {
      // Declined: the printer has part of the job and must not print it.
      FailJob(port, JF_DECLINED);
      CancelSpoolerJob(port);
      CloseSocket(port, &port->socket, true);
      return false;
    }
    offset += sent;
  }
}

namespace {

bool RawNeverAtEnd(const Port*, bool) { return false; }

// RawWrite has already handed the rest of the job to the spool copy.
StreamFailure RawWriteFailed(Port*) { return STREAM_FROM_SPOOL_COPY; }

bool RawCheckDelivered(Port* port) {
  if (port->sentBytes != port->spooledBytes) FailJob(port, JF_TRANSPORT);
  return false;
}

}  // namespace

const Transport kRawTransport = {
    nullptr,            // Prepare
    RawNeverAtEnd,      // SendsAtEnd
    nullptr,            // OpenDestination
    nullptr,            // KeepSpoolCopy
    RawWrite,           // Write
    RawWriteFailed,     // WriteFailed
    nullptr,            // SendWhole
    nullptr,            // FinishPending
    nullptr,            // Finish
    nullptr,            // Abort
    RawCheckDelivered,  // CheckDelivered
};
