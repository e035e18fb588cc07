// Every value a port's ErrorKind can hold: what went wrong with a job's
// transmission, left by the transport that saw it and read by the one
// decision on what follows (AnswerTransmissionError). Bytes alone, so the
// protocol cores name their results with these too.
#pragma once
#include <stdint.h>

#include "mailer/exit_codes.h"  // the E-mail port's kinds: the mail sender's exit codes

// Sockets, whatever the kind.
const uint32_t kSocketFailed = 1;    // a socket error, or the peer hung up
const uint32_t kSocketTimedOut = 2;  // no progress within the port's time-out
const uint32_t kNoSocket = 3;        // no socket could be made: TCP/IP is not set up

// The mail sender program could not be started: nothing was tried.
const uint32_t kMailSenderNotStarted = kJobUnreadable;

// IPP ports.
const uint32_t kIppNotReachable = 100;       // the printer did not answer at all
const uint32_t kIppConnectFailed = 101;      // the connection was refused or unreachable
const uint32_t kIppBadResponse = 102;        // no usable HTTP/IPP response (or request)
const uint32_t kIppPrinterProcessing = 103;  // the printer is busy with another job
const uint32_t kIppPrinterStopped = 104;     // the printer is stopped
const uint32_t kIppNoResponse = 105;         // no response in time
const uint32_t kIppNotAccepting = 106;       // the printer takes no jobs for now
// The port's settings name nothing to connect to: no retry can help, the
// user must correct the port.
const uint32_t kIppUnusableUrl = 108;
const uint32_t kIppUnusableProxyName = 109;
const uint32_t kIppUnusableProxyPort = 110;
// The end of a chunked body (its last chunk) could not be sent.
const uint32_t kIppBodyEndFailed = 111;
// The printer's own IPP status codes, kept as they came.
const uint32_t kIppStatusFirstError = 0x0400;
const uint32_t kIppStatusLastError = 0x0508;
const uint32_t kIppForbidden = 0x0401;         // client-error-forbidden
const uint32_t kIppNotAuthenticated = 0x0402;  // client-error-not-authenticated
const uint32_t kIppNotAuthorized = 0x0403;     // client-error-not-authorized
const uint32_t kIppServiceUnavailable = 0x0503;
const uint32_t kIppServerBusy = 0x0507;
// HTTP 401 shares its value with client-error-not-authenticated: both ask
// for credentials.
const uint32_t kIppHttpUnauthorized = kIppNotAuthenticated;

// LPR ports.
const uint32_t kLprEndRefused = 200;     // the daemon refused the end of the data file
const uint32_t kLprQueueRefused = 201;   // the daemon refused the queue
const uint32_t kLprOpenFailed = 202;     // the job could not be opened on the daemon
const uint32_t kLprConnectFailed = 203;  // the daemon refused or could not be reached

// Raw ports.
const uint32_t kRawConnectFailed = 300;  // the printer refused or could not be reached

inline bool IsIppStatusError(uint32_t kind) {
  return kind >= kIppStatusFirstError && kind <= kIppStatusLastError;
}
