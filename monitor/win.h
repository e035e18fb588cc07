// One place that brings in the Win32 and WinSock 1.1 declarations, in the
// order WinSock needs. Never mixed with winsock2.h (see wsock32 linking).
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock.h>
#include <windows.h>
