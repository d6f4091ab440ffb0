// seedmaker [output folder]: builds ComponentDatabase.db from Database.SQL in
// the current folder. Exit code 1 done, -1 failed, -2 another instance runs.
#include "SeedMaker.h"

int main(int argc, char** argv) { return seedmaker::BuildDatabase(argc, argv); }
