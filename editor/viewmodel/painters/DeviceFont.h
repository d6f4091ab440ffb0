// The remote's screen font "Taviro". The editor ships an openly licensed
// TrueType font in its role (DejaVu Sans) and registers it for the process.
#pragma once

#include <wx/font.h>
#include <wx/string.h>

#include <filesystem>

// Registers the shipped font file once: $KP_PROGRAM_FOLDER/fonts, then
// <exe>/../share/kelvora-plus/fonts, then the build tree's data/fonts. False
// when no file was found or the toolkit refused it (labels then use the
// nearest installed sans-serif family).
bool RegisterDeviceFont();
// Registers a given font file (false when it does not exist or is refused).
bool RegisterDeviceFont(const std::filesystem::path& file);
// True once a font file was registered.
bool IsDeviceFontRegistered();
// The family that plays "Taviro".
wxString GetDeviceFontFaceName();
// The device font, regular, sized in pixels. Fonts are made once per size
// and kept until FreeFontCache.
wxFont GetDeviceFont(int pixelSize);
// The device font for dialog controls that show device texts (10 points).
wxFont GetDeviceDialogFont(int pointSize = 10);
// The font of a label size by the device font table; an invalid font for a
// size outside it.
wxFont GetLabelFont(int labelFontSize);
// Frees the font cache (application exit).
void FreeFontCache();
// Configuration texts are code-page bytes; the painters show them through
// this conversion (codepage/WxCodePage.h: every byte has its character).
wxString PainterText(const std::string& bytes);
