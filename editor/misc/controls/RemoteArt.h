// The pictures of the remote (its bodies and its hard keys) as the program
// ships them: SVG drawings in the skins folder. The simulator and the
// hard-keys page share the keys' drawings; each has its own body.
#pragma once

#include <wx/bmpbndl.h>

#include <filesystem>

// The folder of the remote's pictures: $KP_PROGRAM_FOLDER/skins, then
// <exe>/../share/kelvora-plus/skins, then the source tree's data/skins.
// Empty when none holds the remote's picture.
std::filesystem::path FindSkinFolder();

// An SVG drawing of the skins folder at its own size (any size can be
// asked of the bundle); an invalid bundle when the file is missing.
wxBitmapBundle LoadSkinArt(const std::filesystem::path& file);

// A picture by its resource id: the hard-keys page's compact body of the
// remote (the hard-key table's device bitmap, "tx1400-keys.svg") or a key's
// normal or selected picture ("key<id>.svg"). Invalid when the skins
// folder has no such drawing.
wxBitmapBundle LoadSkinPicture(int resourceId);

// The picture drawn at exactly `size` pixels, one pixel to one on the
// screen (a bundle's bitmap at another size than its own otherwise carries
// the ratio as its scale and would be drawn at the bundle's own size).
wxBitmap RenderPicture(const wxBitmapBundle& picture, const wxSize& size);
