// The gallery exporter: packs a gallery folder into a gallery archive.
#pragma once

#include <string>
#include <vector>

class CPicShipApp {
 public:
  // The archive name as written: ".gef" is appended unless the name already
  // ends in it (case ignored).
  static std::string ArchiveName(const std::string& name);
  // Runs with the arguments after the program name; returns the exit code
  // (0 done or wrong argument count, 1 zip failed).
  int Run(const std::vector<std::string>& args);

 private:
  int m_exitCode = 0;
};
