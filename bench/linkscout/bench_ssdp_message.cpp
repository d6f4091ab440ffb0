// Reading datagrams is what the discovery worker does for every message on
// the SSDP port, ours or not; it must stay cheap.
#include <benchmark/benchmark.h>

#include <string>

#include "linkscout/ssdp/ExtenderTable.h"
#include "linkscout/ssdp/SsdpProtocol.h"

namespace {

const std::string kTarget = "norvell:valdrin-extender";

std::string TypicalResponse() {
  return "HTTP/1.1 200 OK\r\nST: norvell:valdrin-extender\r\n"
         "CACHE-CONTROL: max-age=1800\r\nEXT:\r\nSERVER: Linux/2.6 UPnP/1.0\r\n"
         "USN: uuid:0b6c1c64-5d3c-4c6e-9a55-1f2e3d4c5b6a::norvell:valdrin-extender\r\n"
         "X-Valdrin-Extender-ID: 1A2B3C\r\nX-Valdrin-Extender-Firmware: 1.2.7\r\n"
         "X-Valdrin-Extender-Type: IRX-4\r\nX-Valdrin-Extender-Mode: confMode\r\n\r\n";
}

void BM_ParseTypicalResponse(benchmark::State& state) {
  const std::string text = TypicalResponse();
  for (auto _ : state) {
    auto msg = linkscout::ParseSsdpMessage(text, kTarget, "192.168.1.20");
    benchmark::DoNotOptimize(msg);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseTypicalResponse);

// A full buffer of short header lines: the worst a single datagram can cost.
void BM_ParseFullBuffer(benchmark::State& state) {
  std::string text = "HTTP/1.1 200 OK\r\nST: norvell:valdrin-extender\r\n";
  while (text.size() + 6 <= linkscout::SSDP_BUFFER_SIZE) text += "a:b=c\n";
  for (auto _ : state) {
    auto msg = linkscout::ParseSsdpMessage(text, kTarget, "192.168.1.20");
    benchmark::DoNotOptimize(msg);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseFullBuffer);

// Foreign SSDP traffic is refused by its first bytes.
void BM_RefuseForeignTraffic(benchmark::State& state) {
  const std::string text =
      "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: upnp:rootdevice\r\n"
      "NTS: ssdp:alive\r\nLOCATION: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n";
  for (auto _ : state) {
    auto msg = linkscout::ParseSsdpMessage(text, kTarget, "192.168.1.1");
    benchmark::DoNotOptimize(msg);
  }
}
BENCHMARK(BM_RefuseForeignTraffic);

void BM_FileIntoTable(benchmark::State& state) {
  linkscout::CExtenderTable table;
  auto msg = linkscout::ParseSsdpMessage(TypicalResponse(), kTarget, "192.168.1.20");
  std::uint32_t id = 0;
  for (auto _ : state) {
    msg->info.id = id++ & 0xFF;
    table.File(*msg);
  }
}
BENCHMARK(BM_FileIntoTable);

}  // namespace

BENCHMARK_MAIN();
