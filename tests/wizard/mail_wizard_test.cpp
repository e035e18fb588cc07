// E-mail ports added through the wizard as a user adds them: the values
// written, the refusals of each page, the address book across runs, and a
// job through the new port reaching the mail sender.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/password_codec.h"
#include "tests/support/smtp_recorder.h"
#include "tests/wizard/mail_wizard_session.h"
#include "tests/support/test_files.h"

using namespace dialog_driver;
using namespace wizard_test;

namespace {

struct RegValue {
  DWORD type;
  std::string data;
  bool operator==(const RegValue& o) const { return type == o.type && data == o.data; }
};

std::map<std::string, RegValue> KeyValues(const std::string& path) {
  std::map<std::string, RegValue> values;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return values;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    BYTE data[8192];
    DWORD size = sizeof data, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS) continue;
    std::string bytes(reinterpret_cast<char*>(data), size);
    // Text read back through the ANSI functions gains a terminator.
    if (type == REG_SZ) bytes = bytes.c_str();
    values[name] = {type, bytes};
  }
  RegCloseKey(key);
  return values;
}


std::string TextAt(const std::string& image, size_t offset) {
  return std::string(image.c_str() + offset);
}

uint32_t NumberAt(const std::string& image, size_t offset, size_t width) {
  uint32_t n = 0;
  for (size_t i = 0; i < width; ++i) n |= uint32_t(uint8_t(image[offset + i])) << (8 * i);
  return n;
}

std::string Description(MonitorFixture& monitor, const std::string& port) {
  for (const PortRow& row : monitor.Ports())
    if (row.name == port) return row.description;
  return "(not listed)";
}

// The mail character code a new port gets on the systems the tests run on.
uint16_t SystemCharCode() { return GetSystemDefaultLangID() == 0x411 ? 1 : 0; }

class MailWizard : public MonitorTest {
 protected:
  MonitorFixtureOptions Options() const override { return AllKindsOffered(); }

  // Walks the whole wizard; true when the port was created.
  bool AddThroughWizard(const MailChoices& choices, const char* expectedName) {
    WizardSession wizard(*this);
    HWND name = WalkToNamePage(wizard, choices);
    if (!name) return false;
    EXPECT_EQ(expectedName, ControlText(name, IDC_NAME_FIELD)) << "the proposed name";
    wizard.Next();
    HWND finish = wizard.Page(IDC_MAILF_PORT);
    if (!finish) return false;
    EXPECT_EQ(choices.smtp, ControlText(finish, IDC_MAILF_SMTP));
    EXPECT_EQ(choices.fromName, ControlText(finish, IDC_MAILF_NAME));
    EXPECT_EQ(choices.fromAddr, ControlText(finish, IDC_MAILF_FROM));
    EXPECT_EQ(expectedName, ControlText(finish, IDC_MAILF_PORT));
    EXPECT_EQ(choices.printBody ? "Print" : "Do not print", ControlText(finish, IDC_MAILF_BODY));
    EXPECT_EQ(static_cast<int>(choices.to.size()), ListCount(finish, IDC_MAIL_TO_ENTRY, true));
    wizard.Next();
    return wizard.Result() == 0;
  }

  void SenderExits(int code) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string bin(exe);
    bin = bin.substr(0, bin.rfind('\\'));
    ASSERT_TRUE(CopyFileA((bin + "\\fake_posteron.exe").c_str(),
                          (folder() + "\\Posteron.exe").c_str(), FALSE));
    CreateDirectoryA((folder() + "\\record").c_str(), nullptr);
    std::ofstream ini(folder() + "\\Posteron.ini");
    ini << "[Posteron]\nRecord=" << folder() << "\\record\nExit=" << code << "\n";
  }
};

TEST_F(MailWizard, PortWithTwoDestinationsAndAuthenticationIsWrittenAsAnInstallerWritesIt) {
  ASSERT_TRUE(AddPort(MailPort("MAIL1:", "s", "f@example", "t@example")));
  ASSERT_TRUE(AddPort(MailPort("MAIL2:", "s", "f@example", "t@example")));
  MailChoices choices;
  ASSERT_TRUE(AddThroughWizard(choices, "MAIL3:"));

  // The same choices given to the installer.
  PortDefinition reference = MailPort("REFERENCE", choices.smtp, choices.fromAddr,
                                      "a@example,b@example");
  reference.fromName = choices.fromName;
  reference.extra = {{"Subject", "Scans"},     {"Body", "Hello"},
                     {"AuthType", "1"},        {"AuthID", "printer"},
                     {"AuthPass", "s3cret"},   {"CharCode", std::to_string(SystemCharCode())}};
  ASSERT_TRUE(WritePortKey(reference));
  std::map<std::string, RegValue> wizard = KeyValues(portKey("MAIL3:"));
  std::map<std::string, RegValue> installer = KeyValues(portKey("REFERENCE"));
  ASSERT_FALSE(installer.empty());
  for (const auto& v : installer) {
    auto it = wizard.find(v.first);
    ASSERT_NE(it, wizard.end()) << v.first << " missing";
    EXPECT_TRUE(it->second == v.second) << v.first << ": type " << it->second.type << " \""
                                        << it->second.data << "\" installer: type " << v.second.type << " \""
                                        << v.second.data << "\"";
  }
  EXPECT_EQ(installer.size(), wizard.size());
  std::string stored = wizard["AuthPass"].data;
  UnscrambleAuthPass(&stored[0], stored.size());
  EXPECT_EQ("s3cret", stored) << "the password is kept only in its scrambled form";
  EXPECT_NE(std::string::npos, Description(*this, "MAIL3:").find("E-mail")) << Description(*this, "MAIL3:");

  // A job through the new port reaches the mail sender with these settings.
  SenderExits(0);
  PrintRequest request;
  request.port = "MAIL3:";
  request.jobId = 77;
  request.data = "%!PS scanned pages";
  PrintReport report = Print(request);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  EXPECT_EQ(request.data, ReadWholeFile(folder() + "\\record\\spool.ZOR"));
  std::string image = ReadWholeFile(spoolFolder() + "\\~ZOR077.bin");
  ASSERT_EQ(image.size(), 12011u);
  EXPECT_EQ(TextAt(image, 0), "smtp.example");
  EXPECT_EQ(TextAt(image, 33), "printer@example");
  EXPECT_EQ(TextAt(image, 98), "Print Room");
  EXPECT_EQ(TextAt(image, 354), "a@example,b@example,");
  EXPECT_EQ(TextAt(image, 7055), "Scans%%ZORPRINT%%");
  EXPECT_EQ(TextAt(image, 7121), "Hello\r\n");
  EXPECT_EQ(TextAt(image, 8663), "printer");
  EXPECT_EQ(NumberAt(image, 9189, 4), 1u) << "AuthType";
  EXPECT_EQ(NumberAt(image, 9193, 2), SystemCharCode()) << "CharCode";
  EXPECT_EQ(NumberAt(image, 9195, 4), 50u) << "DivideSize";
}

std::string CharacterMessage(const char* set) {
  return std::string("The following characters cannot be used:\r\n    ") + set;
}

// The page sets the focus once the message box has gone: give it a moment.
bool Focused(HWND page, int id, HWND frame) {
  HWND control = GetDlgItem(page, id);
  return WaitUntil([&] {
    HWND focus = FocusedWindow(frame);
    return focus && (focus == control || GetParent(focus) == control);
  });
}

TEST_F(MailWizard, EachPageRefusesABadFieldWithItsMessageAndFocus) {
  WizardSession wizard(*this);
  PressButton(wizard.Page(IDC_TYPE_EMAIL), IDC_TYPE_EMAIL);
  wizard.Next();
  HWND sender = wizard.Page(IDC_MAIL_SMTP);
  ASSERT_TRUE(sender);
  EXPECT_EQ(IDB_WIZARD_LETTER, ShownPicture(wizard.frame(), module(), IDB_WIZARD_LETTER));
  struct SenderCase {
    const char *smtp, *name, *from;
    std::string message;
    int field;
  } senders[] = {
      {"", "n", "a@example", "Enter the address of the SMTP server.", IDC_MAIL_SMTP},
      {"smtp example", "n", "a@example", CharacterMessage("\" #&'*,/:;<>?\\|"), IDC_MAIL_SMTP},
      {"smtp.example", "", "a@example", "Enter the name of the mail sender.", IDC_MAIL_NAME},
      {"smtp.example", "Doe, Jane", "a@example", CharacterMessage("\"*,/:;<>?\\|"),
       IDC_MAIL_NAME},
      {"smtp.example", "Jane", "", "Enter the mail address.", IDC_MAIL_FROM},
      {"smtp.example", "Jane", "jane(at)example", CharacterMessage("\" (),:;<>?\\|"),
       IDC_MAIL_FROM},
  };
  for (const SenderCase& c : senders) {
    SetControlText(sender, IDC_MAIL_SMTP, c.smtp);
    SetControlText(sender, IDC_MAIL_NAME, c.name);
    SetControlText(sender, IDC_MAIL_FROM, c.from);
    wizard.Next();
    EXPECT_EQ(c.message, AnswerMessage()) << c.smtp << "/" << c.name << "/" << c.from;
    EXPECT_TRUE(Focused(sender, c.field, wizard.frame())) << c.message;
    EXPECT_TRUE(IsWindowVisible(sender)) << "the page stays";
  }
  SetControlText(sender, IDC_MAIL_FROM, "jane@example");
  wizard.Next();

  HWND to = wizard.Page(IDC_MAIL_TO_ADD);
  ASSERT_TRUE(to);
  EXPECT_FALSE(IsControlEnabled(to, IDC_MAIL_TO_DELETE));
  wizard.Next();
  EXPECT_EQ("Register the destinations of the mail.", AnswerMessage());
  EXPECT_TRUE(IsWindowVisible(to)) << "an empty list stays";
  EXPECT_TRUE(Focused(to, IDC_MAIL_TO_ENTRY, wizard.frame()));
  struct AddCase {
    const char* address;
    std::string message;
  } adds[] = {
      {"", "Enter the mail address."},
      {"x;y@example", CharacterMessage("\" (),:;<>?\\|")},
  };
  for (const AddCase& c : adds) {
    SetControlText(to, IDC_MAIL_TO_ENTRY, c.address);
    ClickButton(to, IDC_MAIL_TO_ADD);
    EXPECT_EQ(c.message, AnswerMessage()) << c.address;
    EXPECT_TRUE(Focused(to, IDC_MAIL_TO_ENTRY, wizard.frame())) << c.address;
  }
  ASSERT_TRUE(AddDestination(to, "x@example", 1));
  EXPECT_TRUE(IsControlEnabled(to, IDC_MAIL_TO_DELETE));
  EXPECT_EQ("", ControlText(to, IDC_MAIL_TO_ENTRY)) << "the entry is emptied";
  SetControlText(to, IDC_MAIL_TO_ENTRY, "x@example");
  ClickButton(to, IDC_MAIL_TO_ADD);
  EXPECT_EQ("The mail address entered is already registered.", AnswerMessage());
  ASSERT_TRUE(AddDestination(to, "X@example", 2)) << "another case is another address";
  ASSERT_TRUE(AddDestination(to, "z@example", 3));
  // The last entry deleted: the selection moves to the new last one.
  SendDlgItemMessageA(to, IDC_MAIL_TO_LIST, LB_SETCURSEL, 2, 0);
  ClickButton(to, IDC_MAIL_TO_DELETE);
  ASSERT_TRUE(WaitForListCount(to, 2));
  EXPECT_EQ(1, SendDlgItemMessageA(to, IDC_MAIL_TO_LIST, LB_GETCURSEL, 0, 0));
  ClickButton(to, IDC_MAIL_TO_DELETE);
  ClickButton(to, IDC_MAIL_TO_DELETE);
  ASSERT_TRUE(WaitForListCount(to, 0));
  EXPECT_FALSE(IsControlEnabled(to, IDC_MAIL_TO_DELETE)) << "nothing left to delete";
  EXPECT_TRUE(Focused(to, IDC_MAIL_TO_ADD, wizard.frame()));
  for (int i = 1; i <= 100; ++i)
    ASSERT_TRUE(AddDestination(to, "d" + std::to_string(i) + "@example", i));
  SetControlText(to, IDC_MAIL_TO_ENTRY, "one-too-many@example");
  ClickButton(to, IDC_MAIL_TO_ADD);
  EXPECT_EQ("No more than 100 destinations can be registered.", AnswerMessage());
  wizard.Next();

  HWND body = wizard.Page(IDC_MAIL_BODY_PRINT);
  ASSERT_TRUE(body);
  EXPECT_FALSE(IsButtonChecked(body, IDC_MAIL_BODY_PRINT));
  EXPECT_TRUE(IsButtonChecked(body, IDC_MAIL_BODY_PRESET));
  EXPECT_FALSE(IsControlEnabled(body, IDC_MAIL_BODY_EDIT));
  PressButton(body, IDC_MAIL_BODY_PRINT);
  ASSERT_TRUE(WaitUntil([&] { return IsControlEnabled(body, IDC_MAIL_BODY_EDIT); }));
  ClickButton(body, IDC_MAIL_BODY_EDIT);
  HWND editor = WaitForDialogWithControl(IDC_BODY_SUBJECT);
  ASSERT_TRUE(editor);
  SetControlText(editor, IDC_BODY_SUBJECT, "Tom's scans");
  ClickButton(editor, IDOK);
  EXPECT_EQ(CharacterMessage("\"':"), AnswerMessage());
  EXPECT_TRUE(IsWindowVisible(editor)) << "the editor stays";
  EXPECT_TRUE(Focused(editor, IDC_BODY_SUBJECT, editor));
  std::string longSubject(60, 's');
  SetControlText(editor, IDC_BODY_SUBJECT, "");
  SendDlgItemMessageA(editor, IDC_BODY_SUBJECT, EM_REPLACESEL, FALSE,
                      reinterpret_cast<LPARAM>(longSubject.c_str()));
  EXPECT_EQ(std::string(42, 's'), ControlText(editor, IDC_BODY_SUBJECT)) << "room for markers";
  ClickButton(editor, IDCANCEL);
  EXPECT_TRUE(WaitUntilClosed(editor));
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(MailWizard, TheAddressBookRemembersDestinationsAcrossRuns) {
  WriteAddressBook(monitorKey(), {"old1@example", "old2@example", "old3@example"});
  MailChoices first;
  first.to = {"new2@example", "old2@example", "new1@example"};
  first.auth = false;
  first.printBody = false;
  ASSERT_TRUE(AddThroughWizard(first, "MAIL1:"));
  EXPECT_EQ((std::vector<std::string>{"old1@example", "old2@example", "old3@example",
                                      "new1@example", "new2@example"}),
            ReadAddressBook(monitorKey()))
      << "new addresses behind the old ones, the old one not written again";

  // Values written by other means: too long for an address, and one after it.
  WriteAddressBook(monitorKey(), {"old1@example", "old2@example", "old3@example",
                                  "new1@example", "new2@example", std::string(300, 'x'),
                                  "late@example"});
  WizardSession second(*this);
  PressButton(second.Page(IDC_TYPE_EMAIL), IDC_TYPE_EMAIL);
  second.Next();
  HWND sender = second.Page(IDC_MAIL_SMTP);
  ASSERT_TRUE(sender);
  SetControlText(sender, IDC_MAIL_SMTP, "smtp.example");
  SetControlText(sender, IDC_MAIL_NAME, "n");
  SetControlText(sender, IDC_MAIL_FROM, "n@example");
  second.Next();
  HWND to = second.Page(IDC_MAIL_TO_ADD);
  ASSERT_TRUE(to);
  ASSERT_EQ(6, ListCount(to, IDC_MAIL_TO_ENTRY, true));
  std::vector<std::string> offered;
  for (int i = 0; i < 6; ++i) {
    char entry[400] = "";
    ASSERT_LT(SendDlgItemMessageA(to, IDC_MAIL_TO_ENTRY, CB_GETLBTEXTLEN, i, 0), 65);
    SendDlgItemMessageA(to, IDC_MAIL_TO_ENTRY, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
    offered.push_back(entry);
  }
  EXPECT_EQ((std::vector<std::string>{"late@example", "new1@example", "new2@example",
                                      "old1@example", "old2@example", "old3@example"}),
            offered);
  second.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, second.Result());
}

TEST_F(MailWizard, AJobThroughAWizardMadePortArrivesAsMailWithTheChosenSettings) {
  SmtpRecorderOptions options;
  options.user = "printer";
  options.password = "s3cret";
  SmtpRecorder server(options);
  ASSERT_TRUE(server.running()) << server.whyNot();
  MailChoices choices;
  choices.smtp = server.address();
  ASSERT_TRUE(AddThroughWizard(choices, "MAIL1:"));

  PrintRequest request;
  request.port = "MAIL1:";
  request.jobId = 1008;
  request.data = "%!PS the scanned pages\n";
  PrintReport report = Print(request);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  auto mail = server.Report(request.data);
  EXPECT_EQ(mail["mails"], "1");
  EXPECT_EQ(mail["login"], "printer") << "authenticated with the typed password";
  EXPECT_EQ(mail["from"], "Print Room <printer@example>");
  EXPECT_EQ(mail["subject"], "Scans");
  EXPECT_EQ(mail["text"], "Hello");
  EXPECT_EQ(mail["attachment_identical"], "1");
}

// "ソニー" in code page 932: its first character is 0x83 0x5C, whose second
// byte is a backslash in any single-byte code page.
TEST_F(MailWizard, SenderNameIsTestedCharacterByCharacterInTheSystemCodePage) {
  const char name[] = "\x83\x5C\x83\x6A\x81\x5B";
  WizardSession wizard(*this);
  PressButton(wizard.Page(IDC_TYPE_EMAIL), IDC_TYPE_EMAIL);
  wizard.Next();
  HWND sender = wizard.Page(IDC_MAIL_SMTP);
  ASSERT_TRUE(sender);
  SetControlText(sender, IDC_MAIL_SMTP, "smtp.example");
  SetControlText(sender, IDC_MAIL_NAME, name);
  SetControlText(sender, IDC_MAIL_FROM, "sony@example");
  wizard.Next();
  if (GetACP() == 932) {
    EXPECT_TRUE(wizard.Page(IDC_MAIL_TO_ADD)) << "a Japanese name is accepted";
  } else {
    EXPECT_EQ(CharacterMessage("\"*,/:;<>?\\|"), AnswerMessage());
    EXPECT_TRUE(Focused(sender, IDC_MAIL_NAME, wizard.frame()));
  }
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(MailWizard, AFullAddressBookIsOverwrittenFromSlotZero) {
  std::vector<std::string> full;
  for (int i = 0; i < 100; ++i) full.push_back("book" + std::to_string(i) + "@example");
  WriteAddressBook(monitorKey(), full);
  MailChoices choices;
  choices.to = {"book7@example", "fresh@example"};
  choices.auth = false;
  ASSERT_TRUE(AddThroughWizard(choices, "MAIL1:"));
  std::vector<std::string> book = ReadAddressBook(monitorKey());
  ASSERT_EQ(100u, book.size());
  EXPECT_EQ("fresh@example", book[0]);
  EXPECT_EQ("book1@example", book[1]);
  EXPECT_EQ("book7@example", book[7]) << "an address the book holds is not written again";
}

}  // namespace
