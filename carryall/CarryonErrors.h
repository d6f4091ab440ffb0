// Texts of the download library's result codes.
#pragma once

#include <cstddef>
#include <string>

// Empty for -39; the generic communication failure for codes not listed.
std::string GetDownloadErrorText(int code);
std::size_t GetDownloadErrorTextCount();
