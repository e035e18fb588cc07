// The search on the wire: one UDP socket with broadcasts allowed, replies
// announced to a window as WM_SEARCH_REPLY messages. One search at a time.
#pragma once
#include "discovery/broadcast_list.h"
#include "discovery/discovery_protocol.h"
#include "monitor/win.h"

const UINT WM_SEARCH_REPLY = WM_USER + 50;

// A UDP socket with SO_BROADCAST, bound to any address and port 0, or
// INVALID_SOCKET. The search and the print server query both use it.
SOCKET CreateBroadcastSocket();

bool OpenSearchSocket(HWND window);
// The request to 255.255.255.255 first, then to every address of the list
// in order. True when every send succeeded.
bool SendSearch(const BroadcastList& list);
// The same sends on a socket of the caller's.
bool SendSearchOn(SOCKET s, const BroadcastList& list);
// For WM_SEARCH_REPLY: reads one datagram when the message is FD_READ for
// the search socket without error; true when it is a search reply.
bool ReadSearchReply(WPARAM socket, LPARAM event, SearchReply* reply, sockaddr_in* sender);
// Reads one datagram from s; true when it is a search reply.
bool ReceiveSearchReply(SOCKET s, SearchReply* reply, sockaddr_in* sender);
void CloseSearchSocket();
