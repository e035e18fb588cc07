// Text between the spooler's ANSI code page and the charsets of IPP.
#pragma once
#include <stddef.h>
#include <stdint.h>

// A name of the spooler (ANSI code page) in the charset of code; only code
// 5 (utf-8) and the byte-transparent 0 and 2 write. Whole characters that
// fit in *capacity - 1 bytes are written and terminated; the bytes written
// are returned, and when not all of the text fit *capacity receives the
// length it needs. Without output only the length is stored (0 returned).
size_t LocalToUtf8(char* output, size_t* capacity, const char* text, uint32_t code);
// A text value in the charset of code to the ANSI code page, whole
// characters only, always terminated. Returns the bytes written.
size_t Utf8ToLocal(char* output, size_t capacity, const uint8_t* text, size_t length,
                   uint32_t code);
