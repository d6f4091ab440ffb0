// Writes the component database script: the schema of both halves, the
// system tables with the cache metadata, and generated factory devices whose
// IR codes are protocol forms (RC5, RC6 mode 0, NEC-type) in their HEX text.
#pragma once

#include <ostream>
#include <string>

namespace irdb {

struct tagFactoryGenOptions {
  int brands = 60;
  int types = 12;
  int devices = 2000;
  int functionsPerDevice = 10;
  int bigBrandDevices = 0;  // extra devices of the first brand (for listing a large brand)
  const char* dbVersion = "1.0";
};

// Tables, indexes, DB_Version and the cache metadata (record counts 0).
void WriteSchemaSql(std::ostream& out, const char* dbVersion = "1.0");
// Factory brands, types, devices, codes and links, then the metadata counts.
void WriteFactoryDataSql(std::ostream& out, const tagFactoryGenOptions& options);
// Sets the metadata record counts from the tables as they are.
std::string MetadataRefreshSql();
// The whole script: schema then factory data.
void WriteDatabaseSql(std::ostream& out, const tagFactoryGenOptions& options);

// IR code texts of the protocol forms.
std::string Rc5Code(unsigned system, unsigned command);
std::string Rc6Code(unsigned system, unsigned command);
std::string NecCode(unsigned address, unsigned command);

}  // namespace irdb
