// Checks a gallery database from an archive before anything reads its rows.
// Such a file comes from outside: a name the import reads may be a view
// (whose query can run without end), a table may lack a column or compute
// one, and a text may be far longer than the gallery and the editor keep.
#pragma once

#include <cstddef>
#include <string>

#include "GalleryOdbc.h"

namespace gallery {

// The longest text a gallery column holds (names, labels, file names);
// the editor's label dialog takes no more either.
constexpr std::size_t GALLERY_TEXT_MAX = 255;

// True when every gallery table is a plain table with the gallery's columns
// and no text is longer than GALLERY_TEXT_MAX; otherwise false with the
// reason in words. Reads only the schema until the tables are known to be
// plain tables.
bool CheckImportDatabase(CDatabase& db, std::string& reason);

}  // namespace gallery
