// Writes "Database.SQL" (schema and factory data) to the file named by the
// first argument, or to standard output.
#include <fstream>
#include <iostream>

#include "FactoryGen.h"

int main(int argc, char** argv) {
  irdb::tagFactoryGenOptions options;
  if (argc > 1) {
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!out) {
      std::cerr << "cannot write " << argv[1] << "\n";
      return 1;
    }
    irdb::WriteDatabaseSql(out, options);
    return out ? 0 : 1;
  }
  irdb::WriteDatabaseSql(std::cout, options);
  return 0;
}
