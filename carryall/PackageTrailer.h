// Reading a stand-alone package from its end, and extracting the download
// library and the configuration beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

struct tagPackageInfo {
  std::string comments;
  std::string distributor;
  std::int32_t libraryLength = 0;
  std::int32_t libraryOffset = 0;
  std::int32_t configurationLength = 0;
  std::int32_t configurationOffset = 0;
  std::string configurationName;  // kept, not used
  std::string modelName;          // "TX1400" for product code 1400, else empty
};

enum : int {
  TRAILER_OK = 0,
  TRAILER_NO_MAGIC = 1,  // not a package (the bare template, any other file)
  TRAILER_DAMAGED = 2,   // empty path, unreadable file, or lengths that do not fit
};

// A readable byte source of known size.
class IPackageSource {
 public:
  virtual ~IPackageSource() = default;
  virtual std::uint64_t Size() const = 0;
  virtual bool ReadAt(std::uint64_t offset, void* data, std::size_t size) = 0;
};

// Every length and offset is checked against the file's size before
// anything is read or allocated; a trailer whose pieces do not fit is
// damaged.
int ReadPackageTrailer(IPackageSource& source, tagPackageInfo& info);
int ReadPackageTrailer(const std::filesystem::path& ownPath, tagPackageInfo& info);

struct tagExtractedFiles {
  std::filesystem::path configurationPath;  // <base>_Panelcraft.bin
  std::filesystem::path libraryPath;        // <base>_Carryall.dll
};

// Base name of the extracted files: the program's file name without ".exe"
// when it ends so.
std::string PackageBaseName(const std::filesystem::path& ownPath);

// Writes the library and the configuration beside the program. On failure
// the error text is set and nothing that was written stays behind.
bool ExtractPackageFiles(const std::filesystem::path& ownPath, const tagPackageInfo& info,
                         tagExtractedFiles& files, std::string& error);

// Deletes the extracted files (missing ones are no error).
void RemoveExtractedFiles(const tagExtractedFiles& files);
