// Installing a monitor and its ports the way a setup program does: the
// monitor key under HKLM\...\Print\Monitors, port keys exactly as the
// monitor itself writes them, then AddPort without a window so the running
// monitor adopts the port.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "monitor/monitor_table.h"

extern const char kMonitorsPath[];  // "System\CurrentControlSet\Control\Print\Monitors"

// "C:\x\ZORMON.DLL" or "ZORMON.DLL" -> "ZOR Network Printer Port".
std::string MonitorNameForDll(const std::string& dllPath);
std::string MonitorKeyPath(const std::string& monitorName);
std::string PortKeyPath(const std::string& monitorName, const std::string& portName);

// Deletes a key and everything below it (HKLM relative); true when it is gone.
bool DeleteRegistryTree(HKEY root, const std::string& path);

struct MonitorInstall {
  std::string dllPath;      // Windows path of the DLL
  std::string installPath;  // folder of the DLL and INI files; empty: the DLL's folder
  DWORD reconnection = 0;
  bool setSmtp = false;
  DWORD smtp = 0;
  bool setDivideFile = false;
  DWORD divideFile = 0;
};
// Writes the monitor key: "Driver", "InstallPath", "Reconnection" and,
// when asked, "SMTP" and "DIVIDEFILE".
bool InstallMonitor(const MonitorInstall& install, std::string* error);

// Places the mail sender program "Posteron.exe" of sourceFolder beside the
// monitor (in the folder InstallMonitor names), replacing an older copy.
// Nothing to do when both are the same folder. False (with error) when
// there is no program to place or it cannot be copied.
bool InstallMailSender(const MonitorInstall& install, const std::string& sourceFolder,
                       std::string* error);

enum class PortKind { kLpr = 0, kIpp = 1, kMail = 2, kRaw = 3 };

struct PortDefinition {
  std::string name;
  PortKind kind = PortKind::kLpr;
  // LPR and Raw
  std::string host;
  std::string queue;  // LPR
  DWORD portNum = 0;  // 0: 19541 for LPR (discovery service), 9100 for Raw
  // IPP
  std::string url;
  std::string proxyHost;
  DWORD proxyPort = 0;
  bool chunked = false;
  std::string language = "en-us";
  // E-mail
  std::string smtpServer, fromName, fromAddr, toAddr;
  // Further values, "Name=Data": numbers become REG_DWORD, text REG_SZ; the
  // stored forms of "Subject", "Body", "Signature", "AuthPass", "PassWord"
  // are kept (REG_BINARY, the passwords encoded as the dialogs store them).
  std::vector<std::pair<std::string, std::string>> extra;
};

// Writes the port key as the monitor would create it for that kind. Fails
// when the key already exists (nothing is changed then).
bool WritePortKey(const std::string& monitorName, const PortDefinition& port,
                  std::string* error);
// WritePortKey, then AddPort(NULL, NULL, monitor name) so the loaded
// monitor lists it. The key stays when AddPort fails.
bool AddPortToMonitor(const MonitorTable& monitor, const std::string& monitorName,
                      const PortDefinition& port, std::string* error);
bool DeletePortFromMonitor(const MonitorTable& monitor, const std::string& portName,
                           std::string* error);

struct PortRow {
  std::string name, description, monitor;
  DWORD type = 0;
};
// EnumPorts level 2 of the monitor.
bool ListMonitorPorts(const MonitorTable& monitor, std::vector<PortRow>* rows,
                      std::string* error);
std::string FormatPortTable(const std::vector<PortRow>& rows);
// EnumPorts level 1 names.
bool ListMonitorPortNames(const MonitorTable& monitor, std::vector<std::string>* names,
                          std::string* error);
