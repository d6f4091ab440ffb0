// Checks a gallery database from an archive before anything reads its rows.
// Such a file comes from outside: a name the import reads may be a view
// (whose query can run without end), a table may lack a column or compute
// one, and a text may be far longer than the gallery and the editor keep.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>

#include "GalleryOdbc.h"
#include "GalleryRecordsets.h"

namespace gallery {

// The longest text a gallery column holds (names, labels, file names);
// the editor's label dialog takes no more either.
constexpr std::size_t GALLERY_TEXT_MAX = 255;

// True when every gallery table is a plain table with the gallery's columns
// and no text is longer than GALLERY_TEXT_MAX; otherwise false with the
// reason in words. Reads only the schema until the tables are known to be
// plain tables.
bool CheckImportDatabase(CDatabase& db, std::string& reason);

// The two joins through which the import reads an archive's images and
// buttons; the check below runs the very same statements.
void PrepareImportBitmapsSource(CRecSetImpGalJoinGrpCatBmp& set);
void PrepareImportButtonsSource(CRecSetImpGalJoinButCategoriesGrp& set);

enum enumJoinCheck { JOIN_CHECK_OK, JOIN_CHECK_REFUSED, JOIN_CHECK_CANCELLED };

// Runs the import's joins on a database file whose tables CheckImportDatabase
// has accepted, on a read-only connection of its own. A small file whose
// tables join into a huge result (repeated ids) or whose statistics lead the
// engine into endless work must not hang the import or fill the disk: each
// join may give no more rows than the file's links, and all of them together
// no more work than in proportion to the rows the file holds. `cancel`, when
// set, stops the check at once. The reason is in words.
enumJoinCheck CheckImportJoins(const std::filesystem::path& file,
                               const std::atomic<bool>* cancel, std::string& reason);

}  // namespace gallery
