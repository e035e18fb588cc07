// The job's spool copy: its name, the gathered writes, the read-back.
#include "monitor/spool_copy.h"

#include <stdlib.h>
#include <string.h>

#include "monitor/bounded_text.h"
#include "monitor/monitor_names.h"
#include "transport/mail_job_file.h"
#include "transport/transport.h"

namespace {
const unsigned kSpoolNames = 1000;  // "~ZOR000" to "~ZOR999"
// Gathered pieces reach the file in writes of this size: a sixteenth of
// the writes of 16 KiB pieces, and half the file system's time per byte.
const uint32_t kGatherSize = 256 * 1024;

void SpoolDirectory(char* dir, size_t cap) {
  char install[MAX_PATH];
  if (ReadInstallPath(install, sizeof install)) {
    size_t n = strlen(install);
    FormatText(dir, cap, "%s%sSpool", install, (n && install[n - 1] == '\\') ? "" : "\\");
    return;
  }
  DWORD n = GetTempPathA(static_cast<DWORD>(cap), dir);
  if (n == 0 || n >= cap) {
    CopyText(dir, cap, ".");
  } else if (dir[n - 1] == '\\') {
    dir[n - 1] = '\0';
  }
}

// Opens a spool copy only where no file of that name is: never a copy
// another port's running job holds, nor one a failed mail job left beside
// its description for the mail sender's retry.
HANDLE CreateFreshSpoolFile(const char* path, DWORD flags) {
  char jobFile[MAX_PATH];
  if (MailJobFilePath(path, jobFile, sizeof jobFile) &&
      GetFileAttributesA(jobFile) != INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
}

// A refusal because of the file that is there, not because of the folder.
bool NameIsTaken(const char* path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
         error == ERROR_SHARING_VIOLATION;
}

bool WriteWhole(HANDLE file, const uint8_t* data, uint32_t length) {
  DWORD stored = 0;
  if (!WriteFile(file, data, length, &stored, nullptr)) return false;
  if (stored == length) return true;
  SetLastError(ERROR_WRITE_FAULT);
  return false;
}
}  // namespace

bool CreateSpoolCopy(Port* port) {
  char dir[MAX_PATH], path[MAX_PATH];
  SpoolDirectory(dir, sizeof dir);
  void (*keep)(Port*, const char*) = port->transport->KeepSpoolCopy;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (keep ? 0 : FILE_FLAG_DELETE_ON_CLOSE);
  // The name follows the job id; a name in use goes to the next free
  // number, in the same shape, so the mail sender finds the description
  // beside the copy as always.
  for (unsigned step = 0; step < kSpoolNames; ++step) {
    unsigned number = (port->jobId % kSpoolNames + step) % kSpoolNames;
    if (!FormatText(path, sizeof path, "%s\\~ZOR%03u.ZOR", dir, number)) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    HANDLE file = CreateFreshSpoolFile(path, flags);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
      // Another job may have made the folder a moment ago: that is as good.
      if (!CreateDirectoryA(dir, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
      file = CreateFreshSpoolFile(path, flags);
    }
    if (file != INVALID_HANDLE_VALUE) {
      if (keep) keep(port, path);
      port->file = file;
      port->spoolFill = 0;
      // Without a buffer each piece is written as it comes.
      free(port->spoolBuffer);
      port->spoolBuffer = static_cast<uint8_t*>(malloc(kGatherSize));
      return true;
    }
    if (!NameIsTaken(path, GetLastError())) return false;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

bool FlushSpoolCopy(Port* port) {
  if (port->spoolFill == 0) return true;
  uint32_t fill = port->spoolFill;
  port->spoolFill = 0;
  return WriteWhole(port->file, port->spoolBuffer, fill);
}

bool AppendToSpoolCopy(Port* port, const uint8_t* data, uint32_t length) {
  if (!port->spoolBuffer) return WriteWhole(port->file, data, length);
  if (length > kGatherSize - port->spoolFill) {
    if (!FlushSpoolCopy(port)) return false;
    // A piece as large as the buffer goes to the file as it is.
    if (length >= kGatherSize) return WriteWhole(port->file, data, length);
  }
  memcpy(port->spoolBuffer + port->spoolFill, data, length);
  port->spoolFill += length;
  return true;
}

// Positions the spool copy at an offset of up to 4 GiB: with the high word
// given, the low word counts as unsigned, so a resume at 2 GiB or more
// lands where it should.
bool SeekSpoolCopy(Port* port, uint32_t offset) {
  if (!FlushSpoolCopy(port)) return false;
  LONG high = 0;
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(port->file, static_cast<LONG>(offset), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

void CloseSpoolCopy(Port* port) {
  if (port->file != INVALID_HANDLE_VALUE) CloseHandle(port->file);
  port->file = INVALID_HANDLE_VALUE;
  free(port->spoolBuffer);
  port->spoolBuffer = nullptr;
  port->spoolFill = 0;
}
