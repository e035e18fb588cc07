// Steps through the E-mail pages of the wizard as a user takes them.
#pragma once
#include <string>
#include <vector>

#include "tests/wizard/wizard_session.h"

namespace wizard_test {

struct MailChoices {
  const char* smtp = "smtp.example";
  const char* fromName = "Print Room";
  const char* fromAddr = "printer@example";
  std::vector<std::string> to = {"b@example", "a@example"};
  bool printBody = true;
  bool perJob = false;
  const char* subject = "Scans";  // typed in the editor when the body is preset
  const char* body = "Hello";
  bool auth = true;
  const char* authId = "printer";
  const char* authPass = "s3cret";
};

// Waits for a condition that a posted click brings about.
template <typename Fn>
bool WaitUntil(Fn done, DWORD timeoutMs = 5000) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

// The number of entries of a list box (or combo box when combo is set).
int ListCount(HWND page, int id, bool combo = false);
// True once the destinations list holds `expected` entries.
bool WaitForListCount(HWND page, int expected);
// Types an address into the destinations page and presses Add; true once
// the list holds `expected` entries.
bool AddDestination(HWND page, const std::string& address, int expected);
// From the type page to the port name page with these choices.
HWND WalkToNamePage(WizardSession& wizard, const MailChoices& choices);
// The monitor key path's "AddrBook" key, written as another program would.
void WriteAddressBook(const std::string& monitorKey, const std::vector<std::string>& slots);
std::vector<std::string> ReadAddressBook(const std::string& monitorKey);

}  // namespace wizard_test
