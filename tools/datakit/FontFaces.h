// The font files the description names by family, found through fontconfig as any desktop program finds
// its fonts, so the description holds no path of one distribution.
#pragma once

#include <string>

class CSampleText;

// The file of the regular face of family. false, with the reason, when fontconfig knows no face of that
// family (it would offer another family's in its place), or when the face is not scalable or is not the
// first face of its file (the engine opens the first).
bool FindFontFace(const std::string& family, std::string& path, std::string& why);

// Reads the family a key of the description names and finds its file. A family fontconfig cannot find is
// reported with the key, and with the Debian package that provides it when KEY_PACKAGE names one.
bool ReadFontFace(CSampleText& description, const char* section, const char* key, std::string& path);
