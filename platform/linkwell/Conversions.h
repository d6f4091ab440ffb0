// The conversions of Linkwell: XML configuration to the remote's binary
// configuration (libbinforge.so) and legacy configuration to XML dialect 3
// (libkdxport.so). Each library is loaded with dlopen on first use and stays
// loaded for the life of the process; one conversion of a kind runs at a
// time (the libraries keep process-wide state), while any thread may read
// the progress.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace linkwell {

enum class enumConversionLibrary { BinForge, KdxPort };

// The file to load for a kind, instead of the default search ("libbinforge.so"
// through the loader's path, then beside the running program). Takes effect
// at the next conversion.
void SetConversionLibraryPath(enumConversionLibrary kind, const std::filesystem::path& file);

// omissions, when given, receives one line per picture or IR code that the
// binary leaves out (the compile still succeeds).
bool ConvertXmlToBinary(const std::string& xmlPath, const std::string& binaryPath,
                        const std::string& model, std::string& error,
                        std::vector<std::string>* omissions = nullptr);
// error is the translator's own text, which callers compare; reason, when
// asked for, gets the translator's detail of a failure (file and the
// system's reason) for the caller's message log.
bool ConvertLegacyToXml(const std::string& legacyPath, const std::string& xmlPath,
                        const std::string& model, std::string& error,
                        std::string* reason = nullptr);

// 0 to 100: the running conversion's progress, else the last one's result
// (100 after success).
unsigned GetConversionProgress(enumConversionLibrary kind);

}  // namespace linkwell
