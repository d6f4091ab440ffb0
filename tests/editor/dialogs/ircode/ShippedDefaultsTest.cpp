// The settings a new user starts with (the shipped "registry-defaults.ini")
// against what the windows that read them make of them: every shipped value
// is checked, and a value added without a check fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "dialogs/ircode/core/Rs232Codes.h"

namespace {

namespace fs = std::filesystem;

// The values of the Settings group: numbers as numbers, texts as texts.
struct tagShipped {
  std::map<std::string, std::int64_t> numbers;
  std::map<std::string, std::string> texts;
};

tagShipped ReadShipped(const fs::path& file) {
  tagShipped out;
  std::ifstream in(file);
  std::string line, group;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    if (group.find("\\Settings]") == std::string::npos) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (value.rfind("dword:", 0) == 0)
      out.numbers[name] = std::stoll(value.substr(6));
    else
      out.texts[name] = value;
  }
  return out;
}

// The RS-232 dialog's entry for a stored code, as a new action shows it.
std::string Rs232Shown(const std::string& name, std::int64_t code) {
  using namespace ircode;
  tagRs232Codes codes;
  if (name == "RS232 Baud Rate") codes.baud = static_cast<int>(code);
  if (name == "RS232 Parity") codes.parity = static_cast<int>(code);
  if (name == "RS232 Data Bits") codes.dataBits = static_cast<int>(code);
  if (name == "RS232 Stop Bits") codes.stopBits = static_cast<int>(code);
  const tagRs232Entries e = Rs232EntriesFromCodes(codes);
  if (name == "RS232 Baud Rate") return Rs232BaudEntries()[e.baud];
  if (name == "RS232 Parity") return Rs232ParityEntries()[e.parity];
  if (name == "RS232 Data Bits") return Rs232DataBitsEntries()[e.dataBits];
  return Rs232StopBitsEntries()[e.stopBits];
}

TEST(ShippedDefaults, EveryNumberIsWhatItsReaderExpects) {
  const tagShipped shipped = ReadShipped(KP_REGISTRY_DEFAULTS);
  ASSERT_FALSE(shipped.numbers.empty());
  using Check = std::function<bool(std::int64_t)>;
  auto is = [](std::int64_t want) { return Check([want](std::int64_t v) { return v == want; }); };
  auto within = [](std::int64_t low, std::int64_t high) {
    return Check([low, high](std::int64_t v) { return v >= low && v <= high; });
  };
  const std::map<std::string, Check> expected = {
      // The log's levels 1, 2, 4 and 8.
      {"Log Level", within(0, 15)},
      // No remote model chosen yet: the start-up asks.
      {"Default CF DCT", is(0)},
      {"Enable Alias Warning", is(1)},
      {"Show Grid", within(0, 1)},
      {"Show Border", within(0, 1)},
      {"Enable Snap To Grid", within(0, 1)},
      {"Grid On Top Of Widgets", within(0, 1)},
      {"Grid Columns", within(2, 63)},
      {"Grid Rows", within(2, 47)},
      {"Border Margin", within(1, 100)},
      // The small icons show (bit 0x01 clear) with every kind of icon
      // (0x02 to 0x40): the context menu hides them.
      {"Show Button Icons", is(0x7E)},
      {"Property Position X", within(0, 4096)},
      {"Property Position Y", within(0, 4096)},
      {"Main Toolbar Visible", is(1)},
      // 9600 baud, no parity, 8 data bits, 1 stop bit, as the help says.
      {"RS232 Baud Rate", is(4)},
      {"RS232 Parity", is(0)},
      {"RS232 Data Bits", is(3)},
      {"RS232 Stop Bits", is(0)},
      // Both database filters start at 0.
      {"FactoryFilter", is(0)},
      {"MyDBFilter", is(0)},
      {"Unpack Limit MB", within(64, 65536)},
  };
  for (const auto& [name, value] : shipped.numbers) {
    SCOPED_TRACE(name);
    auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "a shipped value without a check: " << name;
    EXPECT_TRUE(it->second(value)) << value;
  }
  for (const auto& [name, check] : expected) EXPECT_TRUE(shipped.numbers.count(name)) << name;
}

// A new RS-232 action shows what the help promises: 9600 baud, no parity,
// 8 data bits and 1 stop bit.
TEST(ShippedDefaults, TheRs232DialogStartsAt9600EightNoneOne) {
  const tagShipped shipped = ReadShipped(KP_REGISTRY_DEFAULTS);
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"RS232 Baud Rate", "9600"},
               {"RS232 Parity", "None"},
               {"RS232 Data Bits", "8"},
               {"RS232 Stop Bits", "1"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(shipped.numbers.count(c.name)) << c.name;
    EXPECT_EQ(Rs232Shown(c.name, shipped.numbers.at(c.name)), c.shown) << c.name;
  }
}

}  // namespace
