// One TCP connection to the SMTP server over WinSock 1.1: connecting with
// a time-out, whole replies read with a time-out, and data sent first and
// waited for only when the socket is full.
#pragma once
#include <stdint.h>

#include <string>

#include "mailer/smtp_reply.h"
#include "monitor/win.h"

class SmtpConnection {
 public:
  SmtpConnection() = default;
  ~SmtpConnection() { Close(); }
  SmtpConnection(const SmtpConnection&) = delete;
  SmtpConnection& operator=(const SmtpConnection&) = delete;

  // Each returns 0 or the exit code of the failure.
  int Open(const char* server, uint32_t timeoutMs);
  int ReadReply(SmtpReply* reply, uint32_t timeoutMs);
  int Send(const char* data, size_t n, uint32_t timeoutMs);
  void Close();
  // This end's address as an address literal for EHLO: "[127.0.0.1]".
  std::string LocalAddressLiteral() const;

 private:
  SOCKET socket_ = INVALID_SOCKET;
  std::string received_;
};
