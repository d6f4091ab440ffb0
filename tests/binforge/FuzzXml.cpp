// Fuzz target over the XML input: read any document, link its keys and lay out
// its binary image in memory. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "binforge/LinkPasses.h"
#include "binforge/ObjectRegistry.h"
#include "binforge/Store.h"
#include "binforge/TagHandlers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<binforge::TagHandler> tree = binforge::BuildTagTree();
  binforge::ObjectRegistry registry;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  if (binforge::ParseConfigurationBuffer(xml, *tree, registry) &&
      binforge::RunLinkPasses(registry)) {
    binforge::StoreOutput out;
    binforge::BuildImage(registry, true, out);
  }
  return 0;
}
