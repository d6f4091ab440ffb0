// Texts of the stand-alone downloader.
#pragma once

// Also part of file names: CCarryonInstance puts a dot before it for the lock and the socket, so
// copies with different texts here do not find each other.
inline constexpr const char* CARRYON_APP_NAME = "Taviro Configuration File Downloader";
inline constexpr const char* CARRYON_DIALOG_CAPTION =
    "Veltrin Kelvora Plus Configuration File Downloader";
// The about box; its caption keeps its trailing blank.
inline constexpr const char* CARRYON_ABOUT_CAPTION = "About Veltrin Configuration File Downloader ";
inline constexpr const char* CARRYON_ABOUT_TEXT = "Veltrin Kelvora Plus Configuration File Downloader";
inline constexpr const char* STR_CARRYON_ABOUT_ENTRY =
    "&About Veltrin Kelvora Plus Configuration File Downloader.";  // 164
// ReadPackageTrailer compares the last 16 bytes of a package with this text, so it must stay
// exactly 16 characters long.
inline constexpr const char* CARRYON_MAGIC = "CYAL_KELVPLUS1.1";
inline constexpr const char* CARRYON_MODEL = "TX1400";

inline constexpr const char* STR_CARRYON_NO_OLE =
    "The downloader could not be initialised.";  // 101
inline constexpr const char* STR_CARRYON_BAD_LIBRARY =
    "Unable to open the Carryall executable, Please check that the file exits and the location "
    "is not read/write protected.";  // 135
// Set by ExtractPackageFiles when the program's path lacks a folder or a file name.
inline constexpr const char* STR_CARRYON_INVALID =
    "This file does not contain a valid Carryall executable.";  // 155
inline constexpr const char* STR_CARRYON_CORRUPTED =
    "The Veltrin Kelvora Plus Configuration File Downloader application is corrupted. \nPlease "
    "ensure that the executable location is not read/write protected.";  // 156, 157, 159
