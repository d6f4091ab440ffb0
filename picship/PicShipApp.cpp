#include "PicShipApp.h"

#include <cstdio>

#include "packrune/Packrune.h"

std::string CPicShipApp::ArchiveName(const std::string& name) {
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (tail == ".gef") return name;
  }
  return name + ".gef";
}

namespace {
const char kUsage[] =
    "usage: picship <gallery folder> <archive name>\n"
    "Packs the gallery folder (Gallery.dat and Bitmaps) into a gallery archive;\n"
    "\".gef\" is appended to the archive name unless it ends in it.\n"
    "Exit code 0 done (also after a wrong argument), 1 the archive could not be written.\n";
}  // namespace

int CPicShipApp::Run(const std::vector<std::string>& args) {
  m_exitCode = 0;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return m_exitCode;
  }
  // A name that begins with "-" is an option this program does not have,
  // never a folder or an archive.
  bool option = false;
  for (const std::string& a : args)
    if (!a.empty() && a[0] == '-') option = true;
  if (args.size() != 2 || option) {
    // Not an error for the scripts that call it; say how it is used.
    std::fputs(kUsage, stderr);
    return m_exitCode;
  }
  ZOvZip zip;
  if (!zip.Zip(args[0], ArchiveName(args[1]), "V_1_0_0_0")) {
    std::fprintf(stderr, "picship: %s\n", zip.GetLastError().c_str());
    m_exitCode = 1;
  }
  return m_exitCode;
}
