// The texts of the extender discovery protocol: the search request we send,
// the messages we accept and how their headers are read. No sockets here, so
// every rule can be checked without a network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace linkscout {

// Every datagram longer than this is dropped unread.
constexpr std::size_t SSDP_BUFFER_SIZE = 2500;
constexpr const char* SSDP_GROUP_ADDRESS = "239.255.255.250";
constexpr std::uint16_t SSDP_PORT = 1900;
constexpr const char* SSDP_TARGET_SUFFIX = ":valdrin-extender";
constexpr const char* MAKER_WORD_DEFAULT = "norvell";
constexpr const char* MAKER_WORD_OTHER = "veltrin";

// One discovered extender.
struct tagExtenderInfo {
  std::string address;  // sender's IPv4 address, dotted
  std::uint32_t id = 0;
  std::string type;
  std::string firmware;
  std::string mode;

  // An extender in configuration mode serves its configuration page.
  bool IsConfigMode() const;

  bool operator==(const tagExtenderInfo&) const = default;
};

// One accepted message, read but not yet filed.
struct tagSsdpMessage {
  tagExtenderInfo info;
  bool alive = true;  // false for a bye-bye
  int maxAge = -1;    // seconds; -1 when the message carries none
};

// The maker word from the program's whole argument text: "norvell" or
// "veltrin" in the case given, anything else the default.
std::string ChooseMakerWord(std::string_view argumentText);

// The search target: maker word + ":valdrin-extender".
std::string BuildSearchTarget(std::string_view makerWord);

// The exact bytes of the search request (no terminating zero, no blank line).
std::string BuildSearchRequest(std::string_view searchTarget, std::string_view uuidText);

// A new random (version 4) UUID as 36 lower-case characters.
std::string MakeInstanceUuid();

// Whether a message's text starts as a search response or an announcement
// for our search target (byte for byte, case included).
bool IsAcceptedMessage(std::string_view text, std::string_view searchTarget);

// Reads one received datagram. The text ends at its first zero byte.
// Returns nothing for a datagram that is too long, empty or not for us.
std::optional<tagSsdpMessage> ParseSsdpMessage(std::string_view datagram,
                                               std::string_view searchTarget,
                                               std::string_view senderAddress);

}  // namespace linkscout
