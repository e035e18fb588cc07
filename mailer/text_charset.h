// The job file's texts (the system's ANSI code page) in the charset the
// mail is sent in, chosen by "CharCode": 0 US-ASCII, 1 ISO-2022-JP (from
// code page 932), 2 ISO-8859-1.
#pragma once
#include <stdint.h>

#include <string>

#include "mailer/mime_encoding.h"

MailCharset CharsetOfCharCode(uint16_t charCode);
// Characters the charset lacks become "?".
std::string ToMailCharset(const std::string& ansiText, MailCharset charset);
