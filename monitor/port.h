// One configured port: the monitor's list entry and the handle OpenPort
// returns, with the fields of the job that runs on it.
#pragma once
#include <stdint.h>
#include "monitor/owned_thread.h"
#include "monitor/port_settings.h"

enum PortFlags : uint32_t {
  PF_JOB = 0x1,
  PF_NETWORK = 0x8,
  PF_SEEN = 0x10,
  PF_CONNECTED = 0x20,
  PF_WRITE_FAILED = 0x40,
  PF_IN_ERROR = 0x80,
  PF_STATUS_RUN = 0x100,
  PF_STATUS_ALIVE = 0x200,
  PF_POLL_RUN = 0x400,
  PF_POLL_ALIVE = 0x800,
};

struct Port;
struct Transport;
// A transport's send operation: takes one piece of the job.
typedef bool (*SendFn)(Port* port, const uint8_t* buffer, uint32_t length, uint32_t* taken);

struct Port {
  Port* next;
  char* name;  // stored behind the record
  char* description;
  volatile uint32_t flags;
  char* remoteName;
  HANDLE printer;
  uint32_t jobId;
  SOCKET socket;
  HANDLE file;
  uint8_t* spoolBuffer;  // pieces gathered for the spool copy's next write
  uint32_t spoolFill;
  uint32_t spooledBytes;
  uint32_t jobSize;
  uint32_t sentBytes;
  // The job leaves only at its end, from the spool copy (counted first, or
  // handed over whole); otherwise each piece goes out as it comes.
  bool sendAtEnd;
  uint32_t printerAttributes;
  uint32_t CmdTmout;
  uint32_t DatTmout;
  uint32_t ErrorKind;
  // A retry agreed to cannot go on where the job stopped (an IPP request
  // broke in the middle of the job): the job goes again whole from its
  // first byte, without another question.
  bool resendWhole;
  volatile uint32_t jobStatus;
  uint32_t printerStatus;
  uint32_t PrintMode;
  uint32_t NonSpool;
  char* userName;
  char* documentName;
  HANDLE statusEvent;
  union {  // one PortSetup, whatever the kind
    void* settings;
    PortSetup* setup;
    LprSettings* lpr;
    IppSettings* ipp;
    MailSettings* mail;
    RawSettings* raw;
  };
  // The kind the settings record was made for: a key whose kind changed
  // since then gets a clean record before its values are read.
  uint32_t settingsKind;
  volatile uint8_t promptState;
  volatile uint32_t promptOpen;
  uint32_t endPending;
  uint32_t promptMessage;
  uint32_t Reconnection;
  // The current job's transport, chosen from PrintMode at its start.
  const Transport* transport;
  // Open handles and running jobs keep the record alive (see port_list).
  volatile LONG useCount;
  // Why the current job cannot be reported done (JobFailure bits); 0 while
  // nothing has gone wrong for good.
  volatile uint32_t jobFailure;
  // LPR: the data file length on the wire of the open LPR job; IPP: the
  // document bytes of the open request's Content-Length.
  uint32_t announcedBytes;
  // IPP, streamed with a Content-Length: the body's last byte, held back
  // until the end of the job shows that no byte more is coming (counted in
  // sentBytes already).
  uint8_t heldLastByte;
  uint8_t holdsLastByte;
  // The port's own threads (see owned_thread), and those whose stop timed
  // out; a live one keeps the port in use.
  OwnedThread statusThread;
  OwnedThread promptThread;
  OwnedThread pollThread;
  HANDLE lateThreads[kMaxLateThreads];
  // The running printer poll's own record (its socket, event and copy of
  // the settings); set and cleared under the monitor lock, null when no
  // poll is current. A stopped poll is detached from the port at once.
  struct PollWatch* pollWatch;
  // Names the retry prompt that is current; a prompt withdrawn without an
  // answer no longer matches and touches nothing of the port's job.
  volatile LONG promptSequence;
};
