#include "mailer/text_charset.h"

#include <vector>

#include "mailer/iso2022jp.h"
#include "monitor/win.h"

namespace {

const UINT kLatin1CodePage = 28591;

std::string AsciiOnly(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return out;
}

std::string AnsiToLatin1(const std::string& text) {
  if (text.empty()) return text;
  int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return AsciiOnly(text);
  std::vector<wchar_t> unicode(wide);
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), unicode.data(), wide);
  int bytes = WideCharToMultiByte(kLatin1CodePage, 0, unicode.data(), wide, nullptr, 0, "?", nullptr);
  if (bytes <= 0) return AsciiOnly(text);
  std::string out(bytes, '\0');
  WideCharToMultiByte(kLatin1CodePage, 0, unicode.data(), wide, &out[0], bytes, "?", nullptr);
  return out;
}

}  // namespace

MailCharset CharsetOfCharCode(uint16_t charCode) {
  switch (charCode) {
    case 1: return MailCharset::kIso2022Jp;
    case 2: return MailCharset::kIso8859_1;
    default: return MailCharset::kUsAscii;
  }
}

std::string ToMailCharset(const std::string& ansiText, MailCharset charset) {
  switch (charset) {
    // Japanese mail comes from systems whose ANSI code page is 932.
    case MailCharset::kIso2022Jp: return ShiftJisToIso2022Jp(ansiText);
    case MailCharset::kIso8859_1: return AnsiToLatin1(ansiText);
    default: return AsciiOnly(ansiText);
  }
}
