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

int CPicShipApp::Run(const std::vector<std::string>& args) {
  m_exitCode = 0;
  if (args.size() != 2) {
    // Not an error for the scripts that call it; say how it is used.
    std::fputs("usage: picship <gallery folder> <archive name>\n", stderr);
    return m_exitCode;
  }
  ZOvZip zip;
  if (!zip.Zip(args[0], ArchiveName(args[1]), "V_1_0_0_0")) m_exitCode = 1;
  return m_exitCode;
}
