/*
 * Resolves a font family named in the description to a font file on the build machine.
 * ReadFontFace reads the family from a key and hands it to FindFontFace, which lets fontconfig
 * pick its best match and then tests that match: right family, scalable, face 0 of its file. A
 * failed test comes back as a reason in why, which ReadFontFace reports against the key. The path
 * can be filled in even when the result is false, so callers must go by the return value.
 */
#include "tools/datakit/FontFaces.h"

#include "tools/datakit/SampleText.h"

#include <fontconfig/fontconfig.h>

namespace
{
// fontconfig objects, released on every path.
struct SFontconfig
{
    // Null until made, so that an early return releases only what exists.
    FcConfig* m_pConfig = nullptr;
    FcPattern* m_pPattern = nullptr;
    FcPattern* m_pMatch = nullptr;
    ~SFontconfig()
    {
        if (m_pMatch)
            FcPatternDestroy(m_pMatch);
        if (m_pPattern)
            FcPatternDestroy(m_pPattern);
        if (m_pConfig)
            FcConfigDestroy(m_pConfig);
    }
};

const FcChar8* Fc(const std::string& s)
{
    return reinterpret_cast<const FcChar8*>(s.c_str());
}
} // namespace

bool FindFontFace(const std::string& family, std::string& path, std::string& why)
{
    SFontconfig fc;
    fc.m_pConfig = FcInitLoadConfigAndFonts();
    fc.m_pPattern = FcPatternCreate();
    if (!fc.m_pConfig || !fc.m_pPattern)
    {
        why = "fontconfig does not start";
        return false;
    }
    // FcFontMatch needs both substitutions done first. The defaults fill in the weight and slant
    // the pattern leaves open, which is how a bare family name leads to the regular face.
    FcPatternAddString(fc.m_pPattern, FC_FAMILY, Fc(family));
    FcConfigSubstitute(fc.m_pConfig, fc.m_pPattern, FcMatchPattern);
    FcDefaultSubstitute(fc.m_pPattern);
    FcResult result = FcResultNoMatch;
    fc.m_pMatch = FcFontMatch(fc.m_pConfig, fc.m_pPattern, &result);

    // A match always comes back; it is the family asked for only when that family is installed.
    bool found = false;
    // One face can carry several family names, so each is compared until the index runs out. The
    // comparison ignores case.
    FcChar8* name = nullptr;
    for (int i = 0; fc.m_pMatch && !found && FcPatternGetString(fc.m_pMatch, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        found = FcStrCmpIgnoreCase(name, Fc(family)) == 0;
    FcChar8* file = nullptr;
    if (!found || FcPatternGetString(fc.m_pMatch, FC_FILE, 0, &file) != FcResultMatch)
    {
        why = "fontconfig finds no font of the family \"" + family + "\"";
        return false;
    }
    // The string belongs to the match pattern, so it is copied before fc goes out of scope.
    path = reinterpret_cast<const char*>(file);
    // These initial values stand when the match lacks the property: no outline, first face.
    FcBool outline = FcFalse;
    int index = 0;
    FcPatternGetBool(fc.m_pMatch, FC_OUTLINE, 0, &outline);
    FcPatternGetInteger(fc.m_pMatch, FC_INDEX, 0, &index);
    if (!outline)
    {
        why = "the family \"" + family + "\" has no scalable face (" + path + ")";
        return false;
    }
    if (index != 0)
    {
        why = "the regular face of \"" + family + "\" is face " + std::to_string(index) + " of " + path +
              ", and the engine reads the first face of a file";
        return false;
    }
    return true;
}

bool ReadFontFace(CSampleText& description, const char* section, const char* key, std::string& path)
{
    // The key LATIN_FACE, for example, goes with LATIN_FACE_PACKAGE, which may be absent.
    const std::string packageKey = std::string(key) + "_PACKAGE";
    std::string family, package, why;
    description.String(section, packageKey.c_str(), package, false);
    if (!description.String(section, key, family))
        return false;
    if (FindFontFace(family, path, why))
        return true;
    if (!package.empty())
        why += " (Debian package " + package + ")";
    return description.Fail(section, key, why);
}
