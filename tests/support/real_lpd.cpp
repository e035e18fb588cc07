#include "tests/support/real_lpd.h"

#include <stdio.h>

#include "monitor/bounded_text.h"
#include "monitor/win.h"
#include "tests/support/loopback.h"
#include "tests/support/unix_program.h"

namespace {
// Started as a Unix program from the test: $1 directory, $2 address,
// $3 queue. The daemon prints to out.prn with no banner and no form feed,
// so the output is the job's bytes. A watchdog stops it when "stop"
// appears (or after ten minutes) and removes the directory.
const char kScript[] = R"SH(#!/bin/sh
d=$1; addr=$2; q=$3
fail() { echo "$*" > "$d/failed"; exit 1; }
[ -n "$d" ] && [ -d "$d" ] || exit 1
[ "$(id -u)" = 0 ] || fail "needs root to run lpd on port 515"
[ -x /usr/sbin/lpd ] || fail "/usr/sbin/lpd is missing (package lpr)"
command -v unshare >/dev/null || fail "unshare is missing"
mkdir -p "$d/spool/$q" "$d/run" "$d/up" "$d/work" || fail "no spool directory"
chmod 755 "$d" "$d/spool"
: > "$d/out.prn"; : > "$d/log"
chown daemon:lp "$d/spool/$q" "$d/out.prn" "$d/log"; chmod 775 "$d/spool/$q"
printf '%s:lp=%s/out.prn:sd=%s/spool/%s:lf=%s/log:sh:sf:mx#0:\n' "$q" "$d" "$d" "$q" "$d" > "$d/printcap"
printf 'localhost\n127.0.0.1\n' > "$d/hosts.lpd"
{
  echo "mount -t overlay overlay -o lowerdir=/etc,upperdir=$d/up,workdir=$d/work /etc || exit 1"
  echo "cp $d/printcap /etc/printcap && cp $d/hosts.lpd /etc/hosts.lpd || exit 1"
  echo "mount --bind $d/run /run && mount --bind $d/spool /var/spool/lpd || exit 1"
  echo "exec /usr/sbin/lpd -b $addr"
} > "$d/inner.sh"
unshare -m --propagation private sh "$d/inner.sh" > "$d/start.log" 2>&1 ||
  fail "lpd did not start: $(cat "$d/start.log")"
i=0
until [ -s "$d/run/lpd.pid" ] && kill -0 "$(cat "$d/run/lpd.pid")" 2>/dev/null; do
  i=$((i+1)); [ $i -gt 50 ] && fail "lpd did not stay up: $(cat "$d/start.log")"
  sleep 0.1
done
echo ready > "$d/ready"
i=0
while [ ! -e "$d/stop" ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done
kill "$(cat "$d/run/lpd.pid")" 2>/dev/null
sleep 0.3
rm -rf "$d"
)SH";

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

RealLpd::RealLpd(const char* queue) {
  address_ = UniqueLoopbackAddress();
  char name[64];
  FormatText(name, sizeof(name), "zor-lpd-%lu-%s", GetCurrentProcessId(), address_.c_str());
  unixDir_ = std::string("/tmp/") + name;
  windowsDir_ = std::string("Z:\\tmp\\") + name;
  if (!PathExists("Z:\\bin\\sh")) {
    whyNot_ = "no Unix shell reachable through drive Z:";
    return;
  }
  CreateDirectoryA(windowsDir_.c_str(), nullptr);
  std::string script = windowsDir_ + "\\lpd.sh";
  FILE* f = fopen(script.c_str(), "wb");
  if (!f) {
    whyNot_ = "cannot write " + script;
    return;
  }
  fputs(kScript, f);
  fclose(f);

  std::string command =
      "/bin/sh " + unixDir_ + "/lpd.sh " + unixDir_ + " " + address_ + " " + queue;
  if (!StartUnixProgram("Z:\\bin\\sh", command)) {
    whyNot_ = "cannot start /bin/sh";
    return;
  }
  // A Unix program's handle tells nothing: the script leaves its word in a file.
  for (int i = 0; i < 200; ++i) {
    if (PathExists(windowsDir_ + "\\ready")) {
      running_ = true;
      return;
    }
    if (PathExists(windowsDir_ + "\\failed")) {
      Sleep(50);
      whyNot_ = ReadFile(windowsDir_ + "\\failed");
      return;
    }
    Sleep(50);
  }
  whyNot_ = "lpd gave no sign within 10 s";
}

RealLpd::~RealLpd() {
  // The script's watchdog stops the daemon and removes the directory.
  FILE* f = fopen((windowsDir_ + "\\stop").c_str(), "wb");
  if (f) fclose(f);
}

std::string RealLpd::WaitOutput(size_t bytes, unsigned ms) {
  std::string output;
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50)) {
    output = ReadFile(windowsDir_ + "\\out.prn");
    if (output.size() >= bytes) break;
  }
  return output;
}
