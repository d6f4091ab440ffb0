// The stand-alone package: a copy of the downloader template program
// followed by the binary configuration, the download library and a trailer
// that says where each piece lies (read back from the end by the
// downloader):
//
//   template | product code | configuration name | its length |
//   configuration | its offset | its length | library | its offset |
//   its length | second text | its length | first text | its length |
//   "CYAL_KELVPLUS1.1"
//
// All numbers are 32-bit little-endian unsigned; texts carry no terminating
// zero and are cut to 1000 bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr const char* CARRYALL_SIGNATURE = "CYAL_KELVPLUS1.1";
inline constexpr std::size_t CARRYALL_SIGNATURE_SIZE = 16;
inline constexpr std::size_t CARRYALL_MAX_TEXT = 1000;
inline constexpr const char* CARRYALL_CONFIGURATION_NAME = "default.bin";

// Message texts of the package writer.
inline constexpr const char* STR_PACKAGE_FILES_MISSING =
    "The downloader template or the download library could not be found. Please reinstall "
    "Kelvora Plus.";  // 33266
inline constexpr const char* STR_PACKAGE_FAILED =
    "The stand-alone package could not be created.";  // 33169

// Parameter block of the package worker.
struct tagCarryallParams {
  std::string packagePath;  // the file name chosen in the dialog
  std::string firstText;    // shown by the downloader as the comments
  std::string secondText;   // shown by the downloader as the distributor
  std::string projectPath;
  std::string configurationName = CARRYALL_CONFIGURATION_NAME;
  std::uint32_t productCode = 1400;
  std::filesystem::path templatePath;  // the downloader template ("carryon")
  std::filesystem::path libraryPath;   // the download library ("libcarryall.so")
  std::filesystem::path binaryPath;    // the converted configuration
};

// Writes the package. The package appears only when complete (it is built in
// a temporary file beside it) and gets the execute bit; on failure nothing is
// left behind and an existing file of that name is unchanged.
bool WritePackage(const tagCarryallParams& params, std::string& error);

// Default package name of a project: its file name without the extension
// (its last four characters, the ".jvf").
std::string DefaultPackageName(const std::string& projectPath);

// The name the save dialog returns, as it stands: the downloader is a Linux
// program, whose name needs no extension.
std::string PackageFileName(const std::string& chosen);
