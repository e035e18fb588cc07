#include "host/installer.h"

#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "monitor/password_codec.h"

const char kMonitorsPath[] = "System\\CurrentControlSet\\Control\\Print\\Monitors";

namespace {

const char kNameSuffix[] = " Network Printer Port";
const size_t kMaxStem = 64;  // the monitor cuts its stem to this length too

std::string ErrorText(LONG code) { return "error " + std::to_string(code); }

// An open key that closes itself.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }
  void Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// Values in the order they are written, with the type each is stored as.
class ValueWriter {
 public:
  explicit ValueWriter(HKEY key) : key_(key) {}
  void Dword(const char* name, DWORD value) {
    Set(name, REG_DWORD, &value, sizeof value);
  }
  // Text values are stored with their length, without a terminator.
  // The registry of NT and Wine adds a terminator that the count leaves out
  // whenever the byte behind the data is zero; a guard byte keeps the stored
  // form exactly the string's characters.
  void Text(const char* name, const std::string& value) {
    std::string guarded = value + 'x';
    Set(name, REG_SZ, guarded.data(), static_cast<DWORD>(value.size()));
  }
  void Binary(const char* name, const std::string& bytes) {
    Set(name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  bool ok() const { return failed_.empty(); }
  const std::string& failed() const { return failed_; }

 private:
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    LONG rc = RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size);
    if (rc != ERROR_SUCCESS && failed_.empty())
      failed_ = std::string("cannot write \"") + name + "\" (" + ErrorText(rc) + ")";
  }
  HKEY key_;
  std::string failed_;
};

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParseDword(const std::string& text, DWORD* out) {
  if (text.empty()) return false;
  const char* s = text.c_str();
  int base = 10;
  if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  }
  for (const char* p = s; *p; ++p) {
    bool digit = base == 10 ? (*p >= '0' && *p <= '9') : isxdigit(static_cast<unsigned char>(*p));
    if (!digit) return false;
  }
  errno = 0;
  unsigned long long v = strtoull(s, nullptr, base);
  if (errno || v > 0xFFFFFFFFull) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

// "PassWord": 16-bit little-endian count, then each character minus 0x35.
std::string EncodeIppPassword(const std::string& clear) {
  std::string out;
  size_t n = clear.size() > 64 ? 64 : clear.size();  // the monitor's field holds 64
  out.push_back(static_cast<char>(n & 0xFF));
  out.push_back(static_cast<char>((n >> 8) & 0xFF));
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(clear[i] - 0x35));
  return out;
}

// "AuthPass": each byte plus the byte of "tarnu" at its position modulo 5,
// the form the mail dialogs store and the mail sender expects.
std::string ScrambledAuthPass(const std::string& clear) {
  std::string out = clear.substr(0, 256);
  if (!out.empty()) ScrambleAuthPass(&out[0], out.size());
  return out;
}

bool IsTextValue(const std::string& name) {
  static const char* const kText[] = {"HostName", "PortName", "URL",      "ProxyName",
                                      "Language", "UserName", "SmtpServer", "FromName",
                                      "FromAddr", "ToAddr",   "AuthID"};
  for (const char* t : kText)
    if (lstrcmpiA(t, name.c_str()) == 0) return true;
  return false;
}

bool SameValueName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

bool WriteExtraValue(ValueWriter& w, const std::string& name, const std::string& data,
                     std::string* error) {
  if (SameValueName(name, "Subject") || SameValueName(name, "Body") ||
      SameValueName(name, "Signature")) {
    w.Binary(name.c_str(), data);
  } else if (SameValueName(name, "AuthPass")) {
    w.Binary(name.c_str(), ScrambledAuthPass(data));
  } else if (SameValueName(name, "PassWord")) {
    w.Binary(name.c_str(), EncodeIppPassword(data));
  } else if (IsTextValue(name)) {
    w.Text(name.c_str(), data);
  } else {
    DWORD number;
    if (ParseDword(data, &number))
      w.Dword(name.c_str(), number);
    else
      w.Text(name.c_str(), data);
  }
  (void)error;
  return true;
}

DWORD MonitorReconnection(const std::string& monitorName) {
  Key key;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MonitorKeyPath(monitorName).c_str(), 0, KEY_READ,
                    key.out()) != ERROR_SUCCESS)
    return 0;
  if (RegQueryValueExA(key.get(), "Reconnection", nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return 0;
  return value;
}

bool CheckPortDefinition(const PortDefinition& p, std::string* error) {
  if (p.name.empty() || p.name.find('\\') != std::string::npos) {
    *error = "a port name must not be empty or contain \"\\\"";
    return false;
  }
  if (p.name.size() > 200) {
    *error = "the port name is longer than 200 characters";
    return false;
  }
  switch (p.kind) {
    case PortKind::kLpr:
      if (p.host.empty() || p.queue.empty()) {
        *error = "an LPR port needs --host and --queue";
        return false;
      }
      break;
    case PortKind::kRaw:
      if (p.host.empty()) {
        *error = "a Raw port needs --host";
        return false;
      }
      break;
    case PortKind::kIpp:
      if (p.url.empty()) {
        *error = "an IPP port needs --url";
        return false;
      }
      break;
    case PortKind::kMail:
      if (p.smtpServer.empty() || p.fromAddr.empty() || p.toAddr.empty()) {
        *error = "an E-mail port needs --smtp, --from-addr and --to";
        return false;
      }
      break;
  }
  if (p.portNum > 0xFFFF) {
    *error = "the port number must be below 65536";
    return false;
  }
  return true;
}

// The monitor's folder: the one asked for, or else the DLL's; full, no
// trailing separator.
std::string InstallFolder(const MonitorInstall& install) {
  std::string folder = install.installPath;
  if (folder.empty()) {
    size_t slash = install.dllPath.find_last_of("\\/");
    folder = slash == std::string::npos ? "." : install.dllPath.substr(0, slash);
  }
  char full[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
  if (n > 0 && n < sizeof full) folder = full;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

std::string MonitorNameForDll(const std::string& dllPath) {
  std::string file = FileNameOf(dllPath);
  size_t stem = file.size() > 7 ? file.size() - 7 : 0;
  if (stem > kMaxStem) stem = kMaxStem;
  return file.substr(0, stem) + kNameSuffix;
}

std::string MonitorKeyPath(const std::string& monitorName) {
  return std::string(kMonitorsPath) + "\\" + monitorName;
}

std::string PortKeyPath(const std::string& monitorName, const std::string& portName) {
  return MonitorKeyPath(monitorName) + "\\Ports\\" + portName;
}

bool DeleteRegistryTree(HKEY root, const std::string& path) {
  {
    Key key;
    LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, key.out());
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    // Always take the first child: each deletion shifts the indices.
    char child[512];
    for (;;) {
      DWORD length = sizeof child;
      if (RegEnumKeyExA(key.get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      if (!DeleteRegistryTree(key.get(), child)) return false;
    }
  }
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

bool InstallMonitor(const MonitorInstall& install, std::string* error) {
  std::string dll = FileNameOf(install.dllPath);
  if (dll.size() <= 7) {
    *error = "the monitor file name \"" + dll + "\" is too short to name a monitor";
    return false;
  }
  std::string folder = InstallFolder(install);

  std::string monitor = MonitorNameForDll(dll);
  Key key;
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, MonitorKeyPath(monitor).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(), nullptr);
  if (rc != ERROR_SUCCESS) {
    *error = "cannot create the key of \"" + monitor + "\" (" + ErrorText(rc) + ")";
    return false;
  }
  // The monitor key is read by the system with its terminator, unlike port values.
  auto sz = [&](const char* name, const std::string& v) {
    return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                          static_cast<DWORD>(v.size() + 1));
  };
  auto dword = [&](const char* name, DWORD v) {
    return RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                          sizeof v);
  };
  if (sz("Driver", dll) != ERROR_SUCCESS || sz("InstallPath", folder) != ERROR_SUCCESS ||
      dword("Reconnection", install.reconnection) != ERROR_SUCCESS ||
      (install.setSmtp && dword("SMTP", install.smtp) != ERROR_SUCCESS) ||
      (install.setDivideFile && dword("DIVIDEFILE", install.divideFile) != ERROR_SUCCESS)) {
    *error = "cannot write the values of \"" + monitor + "\"";
    return false;
  }
  return true;
}

bool InstallMailSender(const MonitorInstall& install, const std::string& sourceFolder,
                       std::string* error) {
  const char kProgram[] = "\\Posteron.exe";
  MonitorInstall source;
  source.installPath = sourceFolder;
  std::string from = InstallFolder(source) + kProgram;
  std::string to = InstallFolder(install) + kProgram;
  if (lstrcmpiA(from.c_str(), to.c_str()) == 0) return true;
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
    *error = "cannot copy the mail sender " + from + " to " + to + " (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

bool WritePortKey(const std::string& monitorName, const PortDefinition& port,
                  std::string* error) {
  if (!CheckPortDefinition(port, error)) return false;
  DWORD reconnection = MonitorReconnection(monitorName);
  Key key;
  DWORD disposition = 0;
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, PortKeyPath(monitorName, port.name).c_str(), 0,
                            nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                            &disposition);
  if (rc != ERROR_SUCCESS) {
    *error = "cannot create the key of port \"" + port.name + "\" (" + ErrorText(rc) + ")";
    return false;
  }
  if (disposition != REG_CREATED_NEW_KEY) {
    *error = "port \"" + port.name + "\" already has a key";
    return false;
  }
  ValueWriter w(key.get());
  w.Dword("PrintMode", static_cast<DWORD>(port.kind));
  w.Dword("NonSpool", 0);
  w.Dword("Reconnection", reconnection);
  switch (port.kind) {
    case PortKind::kLpr:
      w.Dword("CmdTmout", 900000);
      w.Dword("DatTmout", 900000);
      w.Text("HostName", port.host);
      w.Text("PortName", port.queue);
      w.Dword("PortNum", port.portNum ? port.portNum : 19541);
      w.Dword("NonRFCPorts", 1);
      break;
    case PortKind::kIpp:
      w.Dword("CmdTmout", 180000);
      w.Dword("DatTmout", 180000);
      w.Text("URL", port.url);
      w.Dword("UseProxy", port.proxyHost.empty() ? 0 : 1);
      w.Text("ProxyName", port.proxyHost);
      w.Dword("ProxyNum", port.proxyPort);
      w.Dword("Chunked", port.chunked ? 1 : 0);
      w.Dword("MaxChunk", 4096);
      w.Text("Language", port.language);
      w.Dword("Base64", 0);
      w.Text("UserName", "");
      w.Binary("PassWord", std::string(1, '\0'));
      w.Dword("JobSheets", 0);
      break;
    case PortKind::kMail:
      w.Text("SmtpServer", port.smtpServer);
      w.Text("FromName", port.fromName);
      w.Text("FromAddr", port.fromAddr);
      w.Text("ToAddr", port.toAddr);
      w.Binary("Subject", "");
      w.Binary("Body", "");
      w.Binary("Signature", "");
      w.Dword("NoPrint", 0);
      w.Dword("EditBody", 0);
      w.Dword("DivideFile", 0);
      w.Dword("DivideSize", 50);
      w.Dword("CharCode", 0);
      w.Text("AuthID", "");
      w.Binary("AuthPass", "");
      w.Dword("AuthType", 0);
      break;
    case PortKind::kRaw:
      w.Dword("CmdTmout", 900000);
      w.Dword("DatTmout", 900000);
      w.Text("HostName", port.host);
      w.Dword("PortNum", port.portNum ? port.portNum : 9100);
      break;
  }
  for (const auto& v : port.extra) {
    if (v.first.empty()) {
      *error = "a --set value needs a name";
      break;
    }
    WriteExtraValue(w, v.first, v.second, error);
  }
  if (!w.ok() || !error->empty()) {
    if (error->empty()) *error = w.failed();
    key.Close();
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, PortKeyPath(monitorName, port.name));
    return false;
  }
  return true;
}

bool AddPortToMonitor(const MonitorTable& monitor, const std::string& monitorName,
                      const PortDefinition& port, std::string* error) {
  if (!monitor.AddPort) {
    *error = "the monitor does not provide AddPort";
    return false;
  }
  if (!WritePortKey(monitorName, port, error)) return false;
  std::string name = monitorName;
  if (!monitor.AddPort(nullptr, nullptr, &name[0])) {
    *error = "the monitor did not adopt port \"" + port.name + "\" (AddPort failed, error " +
             std::to_string(GetLastError()) + "); its key stays and is listed at the next load";
    return false;
  }
  return true;
}

bool DeletePortFromMonitor(const MonitorTable& monitor, const std::string& portName,
                           std::string* error) {
  if (!monitor.DeletePort) {
    *error = "the monitor does not provide DeletePort";
    return false;
  }
  std::string name = portName;
  if (!monitor.DeletePort(nullptr, nullptr, &name[0])) {
    DWORD code = GetLastError();
    *error = code == ERROR_UNKNOWN_PORT ? "unknown port \"" + portName + "\""
                                        : "DeletePort failed (error " + std::to_string(code) + ")";
    return false;
  }
  return true;
}

namespace {

// EnumPorts with the size query first; the answer's buffer in `buffer`.
bool EnumPortsBuffer(const MonitorTable& monitor, DWORD level, std::vector<BYTE>* buffer,
                     DWORD* returned, std::string* error) {
  if (!monitor.EnumPorts) {
    *error = "the monitor does not provide EnumPorts";
    return false;
  }
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD needed = 0;
    *returned = 0;
    BYTE* data = buffer->empty() ? nullptr : buffer->data();
    if (monitor.EnumPorts(nullptr, level, data, static_cast<DWORD>(buffer->size()), &needed,
                          returned))
      return true;
    DWORD code = GetLastError();
    if (code != ERROR_INSUFFICIENT_BUFFER || needed <= buffer->size()) {
      *error = "EnumPorts failed (error " + std::to_string(code) + ")";
      return false;
    }
    buffer->assign(needed, 0);  // the list may have grown meanwhile: ask again
  }
  *error = "EnumPorts kept asking for a larger buffer";
  return false;
}

}  // namespace

bool ListMonitorPorts(const MonitorTable& monitor, std::vector<PortRow>* rows,
                      std::string* error) {
  std::vector<BYTE> buffer;
  DWORD returned = 0;
  if (!EnumPortsBuffer(monitor, 2, &buffer, &returned, error)) return false;
  rows->clear();
  auto* info = reinterpret_cast<PORT_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    PortRow row;
    row.name = info[i].pPortName ? info[i].pPortName : "";
    row.monitor = info[i].pMonitorName ? info[i].pMonitorName : "";
    row.description = info[i].pDescription ? info[i].pDescription : "";
    row.type = info[i].fPortType;
    rows->push_back(row);
  }
  return true;
}

bool ListMonitorPortNames(const MonitorTable& monitor, std::vector<std::string>* names,
                          std::string* error) {
  std::vector<BYTE> buffer;
  DWORD returned = 0;
  if (!EnumPortsBuffer(monitor, 1, &buffer, &returned, error)) return false;
  names->clear();
  auto* info = reinterpret_cast<PORT_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) names->push_back(info[i].pName ? info[i].pName : "");
  return true;
}

std::string FormatPortTable(const std::vector<PortRow>& rows) {
  size_t wName = 4, wDesc = 11, wMon = 7;
  for (const auto& r : rows) {
    wName = std::max(wName, r.name.size());
    wDesc = std::max(wDesc, r.description.size());
    wMon = std::max(wMon, r.monitor.size());
  }
  auto pad = [](const std::string& s, size_t w) { return s + std::string(w - s.size() + 2, ' '); };
  std::string text = pad("NAME", wName) + pad("DESCRIPTION", wDesc) + pad("MONITOR", wMon) +
                     "TYPE\n";
  for (const auto& r : rows) {
    std::string type = "write";
    if (r.type & PORT_TYPE_REDIRECTED) type += ",redirected";
    if (r.type & PORT_TYPE_READ) type += ",read";
    text += pad(r.name, wName) + pad(r.description, wDesc) + pad(r.monitor, wMon) + type + "\n";
  }
  if (rows.empty()) text += "(no ports)\n";
  return text;
}
