#include "tests/support/real_ipp_printer.h"

#include <stdio.h>
#include <stdlib.h>

#include "monitor/bounded_text.h"
#include "monitor/win.h"

namespace {
// Started as a Unix program from the test: $1 directory, $2 user, $3
// password. Leaves the port in "ready" or the reason in "failed"; a
// watchdog stops everything it started when "stop" appears (or after ten
// minutes) and removes the directory.
const char kScript[] = R"SH(#!/bin/bash
d=$1; user=$2; pass=$3
fail() { echo "$*" > "$d/failed"; exit 1; }
[ -n "$d" ] && [ -d "$d" ] || exit 1
[ "$(id -u)" = 0 ] || fail "needs root to start D-Bus and Avahi"
command -v ippeveprinter >/dev/null || fail "ippeveprinter is missing (package cups-ipp-utils)"
command -v avahi-daemon >/dev/null || fail "avahi-daemon is missing (package avahi-daemon)"
lock=/tmp/zor-ipp-peers.lock
exec 9>"$lock"
flock 9
if [ ! -S /run/dbus/system_bus_socket ] || ! pgrep -x dbus-daemon >/dev/null; then
  mkdir -p /run/dbus; rm -f /run/dbus/pid
  dbus-daemon --system --fork --print-pid > "$d/dbus.pid" 2>"$d/dbus.log" || fail "D-Bus did not start: $(cat "$d/dbus.log")"
fi
if ! pgrep -x avahi-daemon >/dev/null; then
  avahi-daemon -D 2>"$d/avahi.log" || fail "avahi-daemon did not start: $(cat "$d/avahi.log")"
  sleep 0.5
  cat /run/avahi-daemon/pid > "$d/avahi.pid" 2>/dev/null
fi
flock -u 9
mkdir -p "$d/spool"
auth=()
if [ -n "$user" ]; then
  svc="zor-ipp-$(basename "$d")"
  printf '#!/bin/sh\nread -r pw\n[ "$PAM_USER" = "%s" ] && [ "$pw" = "%s" ]\n' "$user" "$pass" > "$d/check.sh"
  chmod 755 "$d" "$d/check.sh"
  printf 'auth required pam_exec.so expose_authtok quiet %s/check.sh\naccount required pam_permit.so\n' "$d" > "/etc/pam.d/$svc"
  echo "$svc" > "$d/pam"
  auth=(-A --pam-service "$svc")
fi
# a free port from one that depends on this process
port=$(( 20000 + $$ % 20000 ))
for i in $(seq 1 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  port=$((port + 1))
done
ippeveprinter -n localhost -p "$port" -r off -k -d "$d/spool" -M Zortest -m "Laser 9" \
  -f application/pdf,application/postscript "${auth[@]}" "ZorTest$$" > "$d/eve.log" 2>&1 &
eve=$!
i=0
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  i=$((i+1)); [ $i -gt 100 ] && { kill $eve 2>/dev/null; fail "ippeveprinter did not listen: $(cat "$d/eve.log")"; }
  kill -0 $eve 2>/dev/null || fail "ippeveprinter ended: $(cat "$d/eve.log")"
  sleep 0.1
done
echo "$port" > "$d/ready"
i=0
while [ ! -e "$d/stop" ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done
kill $eve 2>/dev/null; wait $eve 2>/dev/null
[ -f "$d/pam" ] && rm -f "/etc/pam.d/$(cat "$d/pam")"
flock 9
# what this peer started goes again, unless another printer still needs it
if ! pgrep -x ippeveprinter >/dev/null; then
  [ -s "$d/avahi.pid" ] && kill "$(cat "$d/avahi.pid")" 2>/dev/null
  [ -s "$d/dbus.pid" ] && kill "$(cat "$d/dbus.pid")" 2>/dev/null
fi
flock -u 9
rm -rf "$d"
)SH";

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return text;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof(chunk), f)) > 0;) text.append(chunk, n);
  fclose(f);
  return text;
}
}  // namespace

RealIppPrinter::RealIppPrinter(const std::string& user, const std::string& password) {
  char name[64];
  static LONG counter;
  FormatText(name, sizeof(name), "zor-ipp-%lu-%ld", GetCurrentProcessId(),
             InterlockedIncrement(&counter));
  unixDir_ = std::string("/tmp/") + name;
  windowsDir_ = std::string("Z:\\tmp\\") + name;
  if (!Exists("Z:\\bin\\bash")) {
    whyNot_ = "no Unix shell reachable through drive Z:";
    return;
  }
  CreateDirectoryA(windowsDir_.c_str(), nullptr);
  std::string script = windowsDir_ + "\\ipp.sh";
  FILE* f = fopen(script.c_str(), "wb");
  if (!f) {
    whyNot_ = "cannot write " + script;
    return;
  }
  fputs(kScript, f);
  fclose(f);
  std::string command = "/bin/bash " + unixDir_ + "/ipp.sh " + unixDir_ + " \"" + user + "\" \"" +
                        password + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA("Z:\\bin\\bash", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    whyNot_ = "cannot start /bin/bash";
    return;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // A Unix program's handle tells nothing: the script leaves its word in a file.
  for (int i = 0; i < 400; ++i) {
    if (Exists(windowsDir_ + "\\ready")) {
      Sleep(20);
      port_ = static_cast<uint16_t>(atoi(ReadFile(windowsDir_ + "\\ready").c_str()));
      running_ = port_ != 0;
      if (!running_) whyNot_ = "no port in the ready file";
      return;
    }
    if (Exists(windowsDir_ + "\\failed")) {
      Sleep(50);
      whyNot_ = ReadFile(windowsDir_ + "\\failed");
      return;
    }
    Sleep(50);
  }
  whyNot_ = "ippeveprinter gave no sign within 20 s";
}

RealIppPrinter::~RealIppPrinter() {
  // The script's watchdog stops the printer and what it started.
  FILE* f = fopen((windowsDir_ + "\\stop").c_str(), "wb");
  if (f) fclose(f);
}

std::string RealIppPrinter::url() const {
  char text[64];
  FormatText(text, sizeof text, "http://127.0.0.1:%u/ipp/print", port_);
  return text;
}

std::string RealIppPrinter::WaitDocuments(size_t bytes, unsigned ms) {
  std::string all;
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(100)) {
    all.clear();
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((windowsDir_ + "\\spool\\*.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        all += ReadFile(windowsDir_ + "\\spool\\" + found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    if (all.size() >= bytes) break;
  }
  return all;
}
