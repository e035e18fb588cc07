// LPR ports: one job per connection to a line printer daemon, from a
// privileged source port, with the job's bytes as the data file.
#include <stdlib.h>
#include <string.h>

#include "monitor/error_prompt.h"
#include "monitor/job_outcome.h"
#include "monitor/job_status.h"
#include "monitor/monitor_lock.h"
#include "monitor/spooler_calls.h"
#include "transport/lpr_protocol.h"
#include "transport/socket_layer.h"
#include "transport/transports.h"

namespace {
const uint16_t kDefaultLprPort = 515;
const uint16_t kFirstSourcePort = 721;
const uint16_t kLastSourcePort = 731;
// The candidate after the privileged ones: the system picks the port.
const uint16_t kAnySourcePort = 732;
const DWORD kBusyPortPauseMs = 100;
const uint32_t kAckCapacity = 64;

enum AckResult { ACK_POSITIVE, ACK_NEGATIVE, ACK_FAILED };

uint16_t PrinterServicePort() {
  servent* service = getservbyname("printer", "tcp");
  return service ? service->s_port : htons(kDefaultLprPort);
}

// Leaves kLprConnectFailed for a refused or unreachable daemon and
// kNoSocket without a socket; every other failure is the caller's
// kLprOpenFailed.
bool LprConnect(Port* port) {
  sockaddr_in remote = {};
  remote.sin_family = AF_INET;
  if (!ResolveHost(port->lpr->HostName, &remote.sin_addr)) return false;
  remote.sin_port = PrinterServicePort();

  uint16_t upper = port->lpr->NonRFCPorts ? kAnySourcePort : kLastSourcePort;
  for (uint16_t candidate = kFirstSourcePort; candidate <= upper; ++candidate) {
    port->socket = OpenTcpSocket(port);
    if (port->socket == INVALID_SOCKET) return false;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(candidate <= kLastSourcePort ? candidate : 0);
    if (ConnectSocket(port->socket, &local, &remote)) return true;
    int error = WSAGetLastError();
    CloseSocket(port, &port->socket, false);
    if (!IsPortInUse(error)) {
      port->ErrorKind = kLprConnectFailed;
      return false;
    }
    Sleep(kBusyPortPauseMs);
  }
  return false;
}

bool SendCommand(Port* port, const void* bytes, size_t length) {
  return SendBuffer(port, port->socket, static_cast<const uint8_t*>(bytes),
                    static_cast<uint32_t>(length), nullptr, true);
}

AckResult ReadAck(Port* port) {
  uint8_t reply[kAckCapacity];
  if (RecvWithTimeout(port, port->socket, reply, sizeof(reply), true) == 0) return ACK_FAILED;
  return reply[0] == 0 ? ACK_POSITIVE : ACK_NEGATIVE;
}

// A command followed by its acknowledgement; a refusal leaves refusedKind.
bool Exchange(Port* port, const void* bytes, size_t length, uint32_t refusedKind) {
  if (!SendCommand(port, bytes, length)) return false;
  AckResult ack = ReadAck(port);
  if (ack == ACK_NEGATIVE) port->ErrorKind = refusedKind;
  return ack == ACK_POSITIVE;
}

// The job's user and document names from the spooler (level 1), made fit
// for the control file; empty when the job can't be read.
void ReadJobNames(Port* port, char (&user)[kLprUserMax + 1],
                  char (&document)[kLprDocumentMax + 1]) {
  user[0] = document[0] = '\0';
  BYTE* record = ReadJobRecord(port, 1, 1);
  if (!record) return;
  const JOB_INFO_1A* job = reinterpret_cast<const JOB_INFO_1A*>(record);
  SanitizeControlValue(user, kLprUserMax, job->pUserName);
  SanitizeControlValue(document, kLprDocumentMax, job->pDocument);
  free(record);
}

// Receive control file, the control file and its end byte.
bool SendControlFile(Port* port) {
  char host[kLprHostCap] = "";
  if (gethostname(host, sizeof(host)) == SOCKET_ERROR) host[0] = '\0';
  host[sizeof(host) - 1] = '\0';
  char user[kLprUserMax + 1];
  char document[kLprDocumentMax + 1];
  ReadJobNames(port, user, document);

  size_t length = ControlFileLength(host, user, document);
  char command[32 + kLprHostCap];
  size_t commandLength = FormatControlFileCommand(command, sizeof(command), length,
                                                  port->jobId, host);
  if (!commandLength || !Exchange(port, command, commandLength, kLprOpenFailed)) return false;

  // The control file and its zero byte go out together.
  char* file = static_cast<char*>(malloc(length + 1));
  if (!file) return false;
  bool ok = BuildControlFile(file, length + 1, host, user, document, port->jobId) == length &&
            Exchange(port, file, length + 1, kLprOpenFailed);
  free(file);
  return ok;
}

bool SendDataFileCommand(Port* port) {
  char host[kLprHostCap] = "";
  if (gethostname(host, sizeof(host)) == SOCKET_ERROR) host[0] = '\0';
  host[sizeof(host) - 1] = '\0';
  char command[32 + kLprHostCap];
  size_t length = FormatDataFileCommand(command, sizeof(command), port->jobSize,
                                        port->lpr->NonByteCount != 0, port->jobId, host);
  if (!length || !Exchange(port, command, length, kLprOpenFailed)) return false;
  // The count on the wire binds the rest of this LPR job.
  port->announcedBytes = port->lpr->NonByteCount ? 0 : port->jobSize;
  return true;
}

// With a byte count, the daemon reads exactly that many data bytes and then
// a subcommand: a byte past the count would be taken as a command.
bool FitsAnnouncedCount(const Port* port, uint32_t length) {
  if (port->lpr->NonByteCount) return true;
  return port->sentBytes <= port->announcedBytes &&
         length <= port->announcedBytes - port->sentBytes;
}

bool LprOpenJob(Port* port) {
  if (port->flags & PF_CONNECTED) return true;
  if (!LprConnect(port)) {
    CloseSocket(port, &port->socket, false);
    if (port->ErrorKind != kLprConnectFailed && port->ErrorKind != kNoSocket)
      port->ErrorKind = kLprOpenFailed;
    return false;
  }
  // A new LPR job: nothing of an earlier attempt's end of data is pending.
  port->endPending = 0;
  char command[8 + sizeof(port->lpr->PortName)];
  size_t length = FormatReceiveJob(command, sizeof(command), port->lpr->PortName);
  bool ok = length && Exchange(port, command, length, kLprQueueRefused) &&
            SendControlFile(port) && SendDataFileCommand(port);
  if (!ok) {
    if (port->ErrorKind != kLprQueueRefused) port->ErrorKind = kLprOpenFailed;
    return false;
  }
  SetPortFlags(port, PF_CONNECTED, 0);
  return true;
}

// The zero byte after the data file and its acknowledgement.
bool SendEndOfData(Port* port) {
  const uint8_t end = 0;
  return Exchange(port, &end, 1, kLprEndRefused);
}

// What every failed write leaves behind: a socket error counts as a general
// failure (the job is sent again from the top), and only a time-out keeps
// the connection, so that a retry goes on where the data stopped.
bool EndAttempt(Port* port, bool ok) {
  if (ok) ClosePromptIfOpen(port);
  if (port->ErrorKind == kSocketFailed) port->ErrorKind = 0;
  if (!ok && port->ErrorKind != kSocketTimedOut) CloseSocket(port, &port->socket, true);
  return ok;
}
}  // namespace

bool LprWrite(Port* port, const uint8_t* buffer, uint32_t length, uint32_t*) {
  port->ErrorKind = 0;
  bool ok = port->sentBytes != 0 || LprOpenJob(port);
  if (ok && !FitsAnnouncedCount(port, length)) {
    // More bytes than announced: nothing of them goes out, and the LPR job
    // is reset, never ended as if it were whole.
    FailJob(port, JF_COUNT_MISMATCH);
    return EndAttempt(port, false);
  }
  if (ok) ok = SendBuffer(port, port->socket, buffer, length, &port->sentBytes, true);
  if (ok && !port->lpr->NonByteCount && port->sentBytes == port->announcedBytes) {
    if (SendEndOfData(port)) {
      CloseSocket(port, &port->socket, false);
    } else {
      port->endPending = 1;
      ok = false;
    }
  }
  return EndAttempt(port, ok);
}

bool LprFinishPending(Port* port) {
  port->ErrorKind = 0;
  if (port->endPending && !SendEndOfData(port)) return EndAttempt(port, false);
  port->endPending = 0;
  CloseSocket(port, &port->socket, false);
  return true;
}

namespace {

// With a byte count the job is counted first, from the spool copy, unless
// the spooler already knows its true size.
bool LprSendsAtEnd(const Port* port, bool sizeKnown) {
  return !port->lpr->NonByteCount && !sizeKnown;
}

StreamFailure LprWriteFailed(Port* port) {
  UpdateJobStatus(port, JOB_STATUS_ERROR, JOB_STATUS_PRINTING, nullptr);
  SetPortFlags(port, PF_IN_ERROR, 0);
  return STREAM_FROM_SPOOL_COPY;
}

// Every byte the spooler gave went out, and a counted job matches the
// count it announced and had its end answered by the daemon: that job is
// whole, whatever happens to the spooler job after.
bool LprCheckDelivered(Port* port) {
  if (port->sentBytes != port->spooledBytes) FailJob(port, JF_TRANSPORT);
  bool counted = !port->lpr->NonByteCount;
  if (counted && (port->announcedBytes != port->spooledBytes || port->socket != INVALID_SOCKET))
    FailJob(port, JF_COUNT_MISMATCH);
  return counted;
}

}  // namespace

const Transport kLprTransport = {
    nullptr,            // Prepare
    LprSendsAtEnd,      // SendsAtEnd
    nullptr,            // OpenDestination
    nullptr,            // KeepSpoolCopy
    LprWrite,           // Write
    LprWriteFailed,     // WriteFailed
    nullptr,            // SendWhole
    LprFinishPending,   // FinishPending
    nullptr,            // Finish
    nullptr,            // Abort
    LprCheckDelivered,  // CheckDelivered
};
