#include "SsdpProtocol.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <vector>

namespace linkscout {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsSeparator(char c) { return c == ':' || c == '='; }

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at runs of the characters `isSep` accepts; separators at the start
// give no token.
template <typename Pred>
std::vector<std::string_view> Split(std::string_view text, Pred isSep) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSep(text[i])) ++i;
    if (i >= text.size()) break;
    std::size_t start = i;
    while (i < text.size() && !isSep(text[i])) ++i;
    parts.push_back(text.substr(start, i - start));
  }
  return parts;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal with an optional "0x"; reading stops at the first other
// character; a value too large for 32 bits saturates.
std::uint32_t ReadHexId(std::string_view s) {
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  std::uint64_t value = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) break;
    value = value * 16 + static_cast<std::uint64_t>(d);
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<std::uint32_t>(value);
}

// Decimal with an optional sign; reading stops at the first other
// character; no digits read as 0; out-of-range values saturate.
int ReadDecimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  long long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

bool tagExtenderInfo::IsConfigMode() const { return EqualsNoCase(mode, "confMode"); }

std::string ChooseMakerWord(std::string_view argumentText) {
  if (EqualsNoCase(argumentText, MAKER_WORD_DEFAULT) ||
      EqualsNoCase(argumentText, MAKER_WORD_OTHER)) {
    return std::string(argumentText);
  }
  return MAKER_WORD_DEFAULT;
}

std::string BuildSearchTarget(std::string_view makerWord) {
  return std::string(makerWord) + SSDP_TARGET_SUFFIX;
}

std::string BuildSearchRequest(std::string_view searchTarget, std::string_view uuidText) {
  std::string request = "M-SEARCH * HTTP/1.1\r\n";
  request += "Host: 239.255.255.250:1900\r\n";
  request += "ST: ";
  request += searchTarget;
  request += "\r\n";
  request += "Man: ssdp:discover\r\n";
  request += "S: uuid:";
  request += uuidText;
  request += "\r\n";
  return request;
}

std::string MakeInstanceUuid() {
  std::array<unsigned char, 16> b{};
  std::size_t got = 0;
  while (got < b.size()) {
    ssize_t n = getrandom(b.data() + got, b.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got < b.size()) {
    // The kernel's generator is missing; the UUID only has to tell our own
    // requests apart, so the library's generator will do.
    std::random_device rd;
    for (auto& x : b) x = static_cast<unsigned char>(rd());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return std::string(text, 36);
}

bool IsAcceptedMessage(std::string_view text, std::string_view searchTarget) {
  const std::string response = std::string("HTTP/1.1 200 OK\r\nST: ") += searchTarget;
  const std::string notify =
      std::string("NOTIFY * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\nNT: ") += searchTarget;
  return text.starts_with(response) || text.starts_with(notify);
}

std::optional<tagSsdpMessage> ParseSsdpMessage(std::string_view datagram,
                                               std::string_view searchTarget,
                                               std::string_view senderAddress) {
  if (datagram.size() > SSDP_BUFFER_SIZE) return std::nullopt;
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  if (text.empty() || !IsAcceptedMessage(text, searchTarget)) return std::nullopt;

  tagSsdpMessage msg;
  msg.info.address = std::string(senderAddress);
  // Names and values pair up within a line only: a header without a value
  // then stays empty instead of taking the next header's name as its value.
  bool done = false;
  for (std::string_view line : Split(text, IsLineBreak)) {
    std::vector<std::string_view> tokens = Split(line, IsSeparator);
    for (auto& t : tokens) t = Trim(t);
    // The mode header ends the reading, with or without a value.
    if (tokens.size() == 1 && tokens[0] == "X-Valdrin-Extender-Mode") break;
    for (std::size_t i = 1; i < tokens.size() && !done; ++i) {
      const std::string_view name = tokens[i - 1];
      const std::string_view value = tokens[i];
      if (name == "ssdp") {
        if (value == "alive") msg.alive = true;
        if (value == "byebye") msg.alive = false;
      } else if (name == "X-Valdrin-Extender-ID") {
        msg.info.id = ReadHexId(value);
      } else if (name == "X-Valdrin-Extender-Firmware") {
        msg.info.firmware = std::string(value);
      } else if (name == "X-Valdrin-Extender-Type") {
        msg.info.type = std::string(value);
      } else if (name == "max-age") {
        msg.maxAge = ReadDecimal(value);
      } else if (name == "X-Valdrin-Extender-Mode") {
        msg.info.mode = std::string(value);
        done = true;
      }
    }
    if (done) break;
  }
  // Only -1 was ever "no max-age"; other negative values mean nothing sensible
  // either, and must not become a timer.
  if (msg.maxAge < 0) msg.maxAge = -1;
  return msg;
}

}  // namespace linkscout
