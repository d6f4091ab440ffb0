// The sizing and storing passes that lay the records out in the binary file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ObjectRegistry.h"
#include "Records.h"

namespace binforge {

enum Segment : int {
  SEG_ROOTS = 0,
  SEG_SETTINGS,
  SEG_ACTIVITIES,
  SEG_PAGES,
  SEG_ITEMS,
  SEG_IMAGES,
  SEG_SOUNDS,
  SEG_ACTIONLISTS,
  SEG_ACTIONS,
  SEG_STRINGS,
  SEG_SCRIPTS,
  SEG_EXTENDERS,
  SEG_FONTS_PORTS,
  SEG_COUNT
};

// Where the segments of a stored image lie: start and size from the sizing pass,
// and how far the storing pass actually wrote into each.
struct Layout {
  std::array<uint32_t, SEG_COUNT> start{};
  std::array<uint32_t, SEG_COUNT> size{};
  std::array<uint32_t, SEG_COUNT> extent{};
  uint32_t imageSize = 0;
};

struct StoreOutput {
  std::vector<uint8_t> image;
  std::string dump;  // text dump lines, when asked for
  Layout layout;
};

// The format's offsets would reach 4 GB, but a configuration that shares one long
// page chain among many devices can demand that from a small document; the image is
// built in memory, so its size is capped far above any real configuration.
constexpr uint64_t kMaxImageSize = uint64_t{1} << 30;

// Runs both passes over the registry's root. False (with the registry's error text
// set) when the configuration cannot be held by the format or exceeds maxImage.
bool BuildImage(ObjectRegistry& registry, bool withDump, StoreOutput& out,
                uint64_t maxImage = kMaxImageSize);

// Writes data to path through a temporary file in the same folder, renamed over the
// old file only when complete. On failure `reason` (when given) gets the system's reason.
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                         std::string* reason = nullptr);

// Where the text dump of an output file goes: ".cf" in the file name becomes ".txt";
// a name without ".cf" gets ".txt" appended, so the dump never replaces the output.
std::filesystem::path DumpPathFor(const std::filesystem::path& output);

}  // namespace binforge
