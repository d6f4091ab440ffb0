// Generated project files of a chosen size for the benchmarks that open
// one: devices of 20 pages of 25 buttons, so that 2 devices hold 1,000
// buttons, 24 hold 12,000 and 96 hold 48,000, and a page costs the same at
// every size.
#pragma once

#include <filesystem>
#include <string>

namespace benchproject {

inline constexpr int kPagesPerDevice = 20;
inline constexpr int kButtonsPerPage = 25;

// The devices that hold about `buttons` buttons (at least one).
int DevicesFor(int buttons);

// Writes a project of `devices` devices to `project` (its images and
// staging go to a work folder beside it). False with `error` on failure.
bool WriteProject(const std::filesystem::path& project, int devices, std::string& error);

// The project for `buttons` buttons in `folder`, made on first use and
// kept for later runs: "<buttons>-v2.jvf".
std::filesystem::path ProjectFor(const std::filesystem::path& folder, int buttons,
                                 std::string& error);

}  // namespace benchproject
