// Any datagram: read it, file it, and read the table back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "linkscout/ssdp/ExtenderTable.h"
#include "linkscout/ssdp/SsdpProtocol.h"

// Tries the datagram against two search targets; one the parser rejects ends that round, and a
// broken rule traps so that the fuzzer reports the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view datagram(reinterpret_cast<const char*>(data), size);
  for (const char* target : {"norvell:valdrin-extender", "Veltrin:valdrin-extender"}) {
    auto msg = linkscout::ParseSsdpMessage(datagram, target, "10.1.2.3");
    if (!msg) continue;
    if (msg->maxAge < -1) __builtin_trap();
    linkscout::CExtenderTable table;
    table.File(*msg);
    // The table is new each round: an alive message leaves one row, another none.
    if (table.Size() != (msg->alive ? 1u : 0u)) __builtin_trap();
    (void)msg->info.IsConfigMode();
  }
  return 0;
}
