// The stored forms of passwords: an IPP port's "PassWord" value and an
// E-mail port's "AuthPass".
#pragma once
#include <stddef.h>
#include <stdint.h>

// Decodes stored bytes (16-bit little-endian count, then the shifted
// characters) into out of outCap bytes; never reads past storedSize nor
// writes past outCap. Returns the number of characters decoded.
size_t DecodePassWord(char* out, size_t outCap, const uint8_t* stored, size_t storedSize);
// Encodes password into out; returns the bytes used (0 when it won't fit).
size_t EncodePassWord(uint8_t* out, size_t outCap, const char* password);

// "AuthPass": each byte plus the byte of "tarnu" at its position modulo 5
// (modulo 256). Both work in place on length bytes.
void ScrambleAuthPass(char* bytes, size_t length);
void UnscrambleAuthPass(char* bytes, size_t length);
