#include "transport/socket_layer.h"
#include "monitor/monitor_lock.h"

bool CloseSocket(Port* port, SOCKET* slot, bool) {
  if (*slot == INVALID_SOCKET) return true;
  { MonitorLockGuard g; if (port) port->flags &= ~PF_CONNECTED; }
  closesocket(*slot);
  *slot = INVALID_SOCKET;
  return true;
}
