/*
 * Generates the SQL script for a SQLite component database and streams it to the caller's output.
 * The schema step creates the same tables twice, under the prefixes M and F, and registers them in
 * the PSys tables with record counts of 0. The data step fills the F half with brands, types,
 * devices, codes and links computed from loop indexes, so the same options give the same script.
 * Codes are numbered while the device loop runs and written after it, because the statements share
 * one stream and must not interleave. The counts are refreshed last, when the rows are in place.
 */
#include "FactoryGen.h"

#include <cstdio>
#include <map>
#include <vector>

namespace irdb {

namespace {
// The name and tag tables run in parallel: entry i of one belongs to entry i of the other. Both
// have 12 entries, which is the bound written into TypeName and TypeTag, so a new type needs both
// tables and both bounds changed together.
const char* const kTypeNames[] = {"TV",          "DVD Player",  "Cable Box",      "Satellite Receiver",
                                  "AV Receiver", "Amplifier",   "CD Player",      "Projector",
                                  "Disc Player", "Media Player", "Game Console",  "Light Control"};
const char* const kTypeTags[] = {"TV", "DV", "CB", "SR", "AV", "AM", "CD", "PJ", "BD", "MP", "GC", "LC"};
const char* const kFunctions[] = {
    "Power",     "Power On",  "Power Off", "Mute",     "Volume Up", "Volume Down", "Channel Up", "Channel Down",
    "Menu",      "Up",        "Down",      "Left",     "Right",     "OK",          "Exit",       "Play",
    "Pause",     "Stop",      "Rewind",    "Forward",  "Record",    "Input",       "Info",       "Guide",
    "Digit 0",   "Digit 1",   "Digit 2",   "Digit 3",  "Digit 4",   "Digit 5",     "Digit 6",    "Digit 7",
    "Digit 8",   "Digit 9",   "Eject",     "Subtitle", "Audio",     "Sleep"};
// 38 with the names above. Command numbers run from 1 up to this count, so they fit the 7 bits
// that Rc5Code keeps; with more than 127 names they would wrap there.
constexpr int kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
const char* const kSyllables[] = {"al", "ver", "tan", "cor", "mi", "lo", "sen", "ra", "zu", "kel",
                                  "dor", "vi", "nex", "ta", "bri", "mon", "sa", "qui", "ro", "len"};

std::string Cap(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// The index picks the syllables: 1 gives "ver" and entry 7, "ra", so "Verra"; 20 gives "al", entry
// 15 and entry 2, so "Almontan". The term 7 * (i % 3) keeps neighbouring indexes from sharing a
// second syllable. From 400 on the index itself is appended, as in "Alraqui400".
std::string BrandName(int i) {
  // Names from syllables: distinct for every index, and readable.
  std::string name = Cap(std::string(kSyllables[i % 20]) + kSyllables[(i / 20 + 7 * (i % 3)) % 20]);
  if (i >= 20) name += std::string(kSyllables[(i / 7) % 20]);
  if (i >= 400) name += std::to_string(i);
  return name;
}

// Types past the built-in table get a numbered name, counted from 1 like their TypeID: index 12
// becomes "Device Type 13", and TypeTag gives "T13" for it.
std::string TypeName(int i) { return i < 12 ? kTypeNames[i] : "Device Type " + std::to_string(i + 1); }
std::string TypeTag(int i) {
  if (i < 12) return kTypeTags[i];
  std::string tag(1, 'T');
  tag += std::to_string(i + 1);
  return tag;
}

// Makes an SQL string literal by doubling each single quote inside the text: O'Neil becomes
// 'O''Neil'. Without this the quote would end the literal early.
std::string Q(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string Hex4(unsigned v) {
  char buffer[8];
  // The mask limits the value to four hex digits, so the text and its terminator fit the buffer
  // whatever is passed; 45 gives "002d".
  std::snprintf(buffer, sizeof buffer, "%04x", v & 0xFFFFu);
  return buffer;
}

// Both halves are created by this one function, so a column added here appears in the M and the F
// tables alike. The inserts further down name their columns and must be kept in step with it.
void WriteTables(std::ostream& out, const char* prefix) {
  const std::string p = prefix;
  out << "CREATE TABLE " << p << "_Brands (BrandID INTEGER PRIMARY KEY, BrandName TEXT NOT NULL);\n"
      << "CREATE TABLE " << p << "_DeviceTypes (TypeID INTEGER PRIMARY KEY, TypeName TEXT NOT NULL);\n"
      << "CREATE TABLE " << p << "_SetOfCodes (SetOfCodesID INTEGER PRIMARY KEY, BrandID INTEGER, TypeID INTEGER,\n"
      << "  ModelName TEXT, IsDelete INTEGER DEFAULT 0, IsModel INTEGER DEFAULT 0, Author TEXT,\n"
      << "  Version TEXT DEFAULT '1.0', Approved TEXT DEFAULT '0', GenericDelay TEXT DEFAULT '0.10',\n"
      << "  SpecificDelay TEXT DEFAULT '0.10', CodeDate TEXT, StartBits TEXT, StopBits TEXT, Parity TEXT,\n"
      << "  Port TEXT, BaudRate TEXT, ControlType TEXT DEFAULT 'IR');\n"
      << "CREATE TABLE " << p << "_Codes (CodeID INTEGER PRIMARY KEY, Source TEXT, IRCode TEXT, SerialCode TEXT,\n"
      << "  EthernetCode TEXT, IsZMTCode TEXT DEFAULT '1');\n"
      << "CREATE TABLE " << p << "_CodeLink (CodeLinkID INTEGER PRIMARY KEY, SetOfCodesID INTEGER, CodeID INTEGER,\n"
      << "  UniversalNameID INTEGER, FunctionName TEXT, Duration INTEGER, Ratings TEXT);\n"
      << "CREATE TABLE " << p << "_UniversalNames (UniversalNameID INTEGER PRIMARY KEY, UniversalName TEXT);\n"
      << "CREATE TABLE " << p << "_AKACodeNames (AKACodeNameID INTEGER PRIMARY KEY, UniversalNameID INTEGER,\n"
      << "  AKAName TEXT);\n"
      << "CREATE TABLE " << p << "_AKADeviceTypes (AKADeviceTypeID INTEGER PRIMARY KEY, TypeID INTEGER,\n"
      << "  AKAName TEXT);\n"
      << "CREATE INDEX " << p << "_SetOfCodes_Brand ON " << p << "_SetOfCodes (BrandID, TypeID);\n"
      << "CREATE INDEX " << p << "_CodeLink_Set ON " << p << "_CodeLink (SetOfCodesID);\n"
      << "CREATE INDEX " << p << "_CodeLink_Code ON " << p << "_CodeLink (CodeID);\n"
      << "CREATE INDEX " << p << "_Codes_IRCode ON " << p << "_Codes (IRCode);\n";
}

// The first three numbers are the ObjID values of the brand, type and device tables in
// PSys_MetaDataObjects. The last two go into the BuckTblIndex columns of the device table's
// BrandID row, which ties devices to their brand and type tables by load position.
void WriteMetaMembers(std::ostream& out, int brands, int types, int sets, int brandPos, int typePos) {
  out << "INSERT INTO PSys_MetaDataMembers VALUES (" << brands << ", 'BrandID', '1', 'BrandID', 0, NULL, -1);\n"
      << "INSERT INTO PSys_MetaDataMembers VALUES (" << brands << ", 'BrandName', '1', NULL, -1, NULL, -1);\n"
      << "INSERT INTO PSys_MetaDataMembers VALUES (" << types << ", 'TypeID', '1', 'TypeID', 0, NULL, -1);\n"
      << "INSERT INTO PSys_MetaDataMembers VALUES (" << types << ", 'TypeName', '1', NULL, -1, NULL, -1);\n"
      << "INSERT INTO PSys_MetaDataMembers VALUES (" << sets << ", 'SetOfCodesID', '1', NULL, -1, NULL, -1);\n"
      << "INSERT INTO PSys_MetaDataMembers VALUES (" << sets << ", 'BrandID', '1', 'BrandID', " << brandPos
      << ", 'TypeID', " << typePos << ");\n"
      << "INSERT INTO PSys_MetaDataMembers VALUES (" << sets << ", 'TypeID', '1', NULL, -1, NULL, -1);\n"
      << "INSERT INTO PSys_MetaDataMembers VALUES (" << sets << ", 'ModelName', '1', NULL, -1, NULL, -1);\n";
}

// Writes rows as multi-row inserts, one row a line.
class CRowWriter {
 public:
  CRowWriter(std::ostream& out, std::string head) : m_out(out), m_head(std::move(head)) {}
  // The last batch is usually not full, so the destructor ends its statement. The stream must
  // therefore outlive the writer, and nothing else may write to it while a batch is open.
  ~CRowWriter() { Flush(); }
  void Row(const std::string& values) {
    // The head is written with the first row of a batch, so a writer that gets no rows leaves no
    // statement behind.
    if (m_count == 0) m_out << m_head << "\n";
    else m_out << ",\n";
    m_out << "  (" << values << ")";
    // A batch ends at 500 rows: row 501 starts a new INSERT with the head repeated, which bounds
    // the length of one statement.
    if (++m_count == 500) Flush();
  }
  // Ends the open statement and resets the count, so a second call, or the destructor after an
  // explicit call, writes nothing.
  void Flush() {
    if (m_count) m_out << ";\n";
    m_count = 0;
  }

 private:
  std::ostream& m_out;
  std::string m_head;
  int m_count = 0;
};
}  // namespace

// System and command are cut to 5 and 7 bits, so larger values wrap instead of spoiling the text:
// system 33 is written as 0001. The text must be the same for the same input, since
// WriteFactoryDataSql finds shared codes by comparing it.
std::string Rc5Code(unsigned system, unsigned command) {
  return "5000 0000 0000 0001 " + Hex4(system & 0x1F) + " " + Hex4(command & 0x7F);
}
std::string Rc6Code(unsigned system, unsigned command) {
  return "6000 0000 0000 0001 " + Hex4(system & 0xFF) + " " + Hex4(command & 0xFF);
}
std::string NecCode(unsigned address, unsigned command) {
  return "9001 0000 0000 0001 " + Hex4(address & 0xFF) + " " + Hex4(command & 0xFF);
}

void WriteSchemaSql(std::ostream& out, const char* dbVersion) {
  // The page size comes before the first CREATE TABLE because SQLite fixes it when the database is
  // first written.
  out << "-- Component database: schema, system tables and cache metadata.\n"
      << "PRAGMA page_size = 4096;\n"
      << "CREATE TABLE PSys_Attributes (ObjName TEXT PRIMARY KEY, ObjValue TEXT);\n"
      << "CREATE TABLE PSys_MetaDataObjects (ObjID INTEGER PRIMARY KEY, ObjName TEXT, ObjType TEXT,\n"
      << "  LoadObj TEXT, LoadOrder INTEGER, RecordCount INTEGER, RecordSize INTEGER);\n"
      << "CREATE TABLE PSys_MetaDataMembers (ObjID INTEGER, ObjColumn TEXT, LoadColumn TEXT, ObjBucket1 TEXT,\n"
      << "  BuckTblIndex1 INTEGER, ObjBucket2 TEXT, BuckTblIndex2 INTEGER);\n";
  WriteTables(out, "M");
  WriteTables(out, "F");
  out << "INSERT INTO PSys_Attributes VALUES ('DB_Version', '" << dbVersion << "');\n"
      << "INSERT INTO PSys_Attributes VALUES ('DB_Name', 'ComponentDatabase');\n";
  // Cached tables in load order: brands and types before the devices that
  // refer to them by load position.
  const char* objects[][4] = {{"1", "M_BRANDS", "1", "256"},      {"2", "M_DEVICETYPES", "2", "256"},
                              {"3", "M_SETOFCODES", "3", "1024"}, {"4", "F_BRANDS", "4", "256"},
                              {"5", "F_DEVICETYPES", "5", "256"}, {"6", "F_SETOFCODES", "6", "1024"}};
  for (const auto& o : objects)
    out << "INSERT INTO PSys_MetaDataObjects VALUES (" << o[0] << ", '" << o[1] << "', 'Table', '1', " << o[2]
        << ", 0, " << o[3] << ");\n";
  // The code and link tables continue the ids at 7 but are registered with LoadObj '0', and their
  // load orders 17 to 20 stay clear of the 1 to 6 used above.
  int id = 7;
  for (const char* t : {"M_CODES", "M_CODELINK", "F_CODES", "F_CODELINK"}) {
    out << "INSERT INTO PSys_MetaDataObjects VALUES (" << id << ", '" << t << "', 'Table', '0', " << id + 10
        << ", 0, 128);\n";
    ++id;
  }
  // The numbers must match the ids and load orders in the objects list: 1, 2, 3 for the M tables
  // and 4, 5, 6 for the F tables.
  WriteMetaMembers(out, 1, 2, 3, 1, 2);
  WriteMetaMembers(out, 4, 5, 6, 4, 5);
}

// Table names are matched without regard to case in SQLite, so M_BRANDS finds M_Brands. The
// comparison with ObjName does regard case, so these names must be spelled as WriteSchemaSql
// stored them.
std::string MetadataRefreshSql() {
  std::string sql;
  for (const char* t : {"M_BRANDS", "M_DEVICETYPES", "M_SETOFCODES", "F_BRANDS", "F_DEVICETYPES", "F_SETOFCODES",
                        "M_CODES", "M_CODELINK", "F_CODES", "F_CODELINK"})
    sql += std::string("UPDATE PSys_MetaDataObjects SET RecordCount = (SELECT COUNT(*) FROM ") + t +
           ") WHERE ObjName = '" + t + "';\n";
  return sql;
}

// Needs the tables from WriteSchemaSql. With at least one device, the brand and type counts must
// be 1 or more, as both are used as divisors.
void WriteFactoryDataSql(std::ostream& out, const tagFactoryGenOptions& o) {
  out << "BEGIN TRANSACTION;\n";
  {
    // The block ends this writer before the next one starts, so that its closing semicolon comes
    // before the next INSERT.
    CRowWriter rows(out, "INSERT INTO F_Brands (BrandID, BrandName) VALUES");
    for (int b = 0; b < o.brands; ++b) rows.Row(std::to_string(b + 1) + ", " + Q(BrandName(b)));
  }
  {
    CRowWriter rows(out, "INSERT INTO F_DeviceTypes (TypeID, TypeName) VALUES");
    for (int t = 0; t < o.types; ++t) rows.Row(std::to_string(t + 1) + ", " + Q(TypeName(t)));
  }
  // Maps a code text to its CodeID, while the vector keeps the texts in id order: codes[0] has id
  // 1. Devices that arrive at the same text then link to one F_Codes row.
  std::map<std::string, int> codeIds;
  std::vector<std::string> codes;
  CRowWriter sets(out, "INSERT INTO F_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete, IsModel, "
                       "Author, Version, Approved, GenericDelay, SpecificDelay, CodeDate, ControlType) VALUES");
  std::string linkRows;
  std::vector<std::string> links;
  const int total = o.devices + o.bigBrandDevices;
  for (int d = 0; d < total; ++d) {
    // Devices past the regular ones all go to the first brand, cycling through the types.
    const bool big = d >= o.devices;
    const int brand = big ? 0 : d % o.brands;
    // With 60 brands and 12 types, device 61 gets brand 1 and type (1 + 61) % 12 = 2, so its model
    // name is "CB-161".
    const int type = big ? (d - o.devices) % o.types : (d / o.brands + d) % o.types;
    const int model = 100 + d;
    const std::string modelName = TypeTag(type) + "-" + std::to_string(model);
    sets.Row(std::to_string(d + 1) + ", " + std::to_string(brand + 1) + ", " + std::to_string(type + 1) + ", " +
             Q(modelName) + ", 0, " + (d % 5 == 0 ? "1" : "0") +
             ", 'Veltrin', '1.0', '1', '0.10', '0.10', '2008_05_14', 'IR'");
    // Devices of one brand and type come in families of four that share a
    // code set, as real model series do.
    const unsigned family = static_cast<unsigned>(brand * 31 + type * 7 + (d / (o.brands * 4)));
    const int protocol = brand % 3;
    for (int f = 0; f < o.functionsPerDevice; ++f) {
      // Steps of 3 through 38 names meet no name twice within 38 steps, as 3 does not divide 38;
      // beyond that a device's functions repeat. Device 61 starts at function 2, "Power Off", with
      // command 3.
      const int function = (f * 3 + type) % kFunctionCount;
      const unsigned command = static_cast<unsigned>(function + 1);
      // The brand fixes the protocol, so a brand's devices use one code form. For device 61 this
      // is "6000 0000 0000 0001 002d 0003".
      std::string code = protocol == 0   ? Rc5Code(family % 32, command)
                         : protocol == 1 ? Rc6Code(family % 256, command)
                                         : NecCode(family % 256, command);
      // The new id is worked out before the insertion, so the first code gets 1. For a text
      // already in the map nothing changes, and the link takes the id stored there.
      auto [it, added] = codeIds.emplace(code, static_cast<int>(codeIds.size()) + 1);
      if (added) codes.push_back(code);
      links.push_back(std::to_string(d + 1) + ", " + std::to_string(it->second) + ", NULL, " +
                      Q(kFunctions[function]) + ", 0, ''");
    }
  }
  // This writer lives until the end of the function, so its statement has to be ended here;
  // otherwise the F_Codes INSERT would begin in the middle of it.
  sets.Flush();
  {
    CRowWriter rows(out, "INSERT INTO F_Codes (CodeID, Source, IRCode, SerialCode, EthernetCode, IsZMTCode) VALUES");
    for (size_t c = 0; c < codes.size(); ++c)
      rows.Row(std::to_string(c + 1) + ", 'Factory', " + Q(codes[c]) + ", '', '', '1'");
  }
  {
    CRowWriter rows(out, "INSERT INTO F_CodeLink (SetOfCodesID, CodeID, UniversalNameID, FunctionName, Duration, "
                         "Ratings) VALUES");
    for (const std::string& l : links) rows.Row(l);
  }
  // Refreshing inside the same transaction makes the rows and their counts visible together.
  out << MetadataRefreshSql() << "COMMIT;\n";
}

void WriteDatabaseSql(std::ostream& out, const tagFactoryGenOptions& options) {
  WriteSchemaSql(out, options.dbVersion);
  WriteFactoryDataSql(out, options);
}

}  // namespace irdb
