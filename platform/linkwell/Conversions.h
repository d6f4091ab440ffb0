// The conversions of Linkwell: XML configuration to the remote's binary
// configuration (libbinforge.so) and legacy configuration to XML dialect 3
// (libkdxport.so). Each library is loaded with dlopen on first use and stays
// loaded for the life of the process; one conversion of a kind runs at a
// time (the libraries keep process-wide state), while any thread may read
// the progress. A library is looked for by its name through the loader's
// path (LD_LIBRARY_PATH first), then beside the running program, then in
// the installation's library folder, <prefix>/lib/kelvora-plus for a
// program in <prefix>/bin.
#pragma once

#include <string>
#include <vector>

namespace linkwell {

enum class enumConversionLibrary { BinForge, KdxPort };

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
