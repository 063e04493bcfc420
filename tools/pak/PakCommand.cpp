/*
 * Turns a command line into one packer file, in stages that each run only if the one before
 * succeeded: parse the arguments, fill a CPackerWriter from a list or a folder, refuse an empty
 * result, write. Wrong arguments return 2 before any input is read, while later failures share one
 * error string and return 1. Nothing is printed here; the text goes back through out and err.
 */
#include "tools/pak/PakCommand.h"

#include "tools/pak/PackerWriter.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
const char kUsage[] = "usage: pak OUTPUT.pak FOLDER\n"
                      "       pak OUTPUT.pak --list LIST\n"
                      "       pak --help\n";

// Begins with a blank line because it is appended straight after kUsage.
const char kHelp[] =
    "\n"
    "Builds a resource packer for the engine.\n"
    "\n"
    "  FOLDER       every file below FOLDER, named by its path relative to it with \"/\" between folders,\n"
    "               in case-insensitive sorted order; OUTPUT.pak must lie outside FOLDER\n"
    "  --list LIST  the entries LIST names, in its order\n"
    "  --help       prints this text\n"
    "\n"
    "A list is a UTF-8 text file (a byte-order mark is allowed) of one entry per line:\n"
    "  NAME=FILE    blanks around NAME and FILE are ignored; FILE is relative to the list's folder\n"
    "               unless absolute\n"
    "  # comment    lines starting with \"#\", and empty lines, are skipped\n"
    "\n"
    "Entry names are printable ASCII and shorter than 260 bytes. The engine finds an entry as the first\n"
    "whose name begins with the request, ignoring letter case, so a name equal to an earlier one or the\n"
    "beginning of one is refused.\n";

// Whether path lies in folder or below it, after resolving what exists of both.
bool IsInside(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    // The output usually does not exist yet, so the weak form is needed: canonical would fail on a
    // missing file.
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        return false;
    // Compares whole components, not characters: for folder /a/b, /a/b/c.pak is inside but
    // /a/bc.pak is not. A path equal to the folder counts as inside.
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi)
    {
        if (fi->empty()) // a trailing separator
            continue;
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
}
} // namespace

int RunPakCommand(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    std::vector<std::string> operands;
    std::string list;
    bool haveList = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Wins over operands and a list already read, but a bad option earlier in the line has by
        // then returned 2.
        if (a == "--help" || a == "-h")
        {
            out = std::string(kUsage) + kHelp;
            return 0;
        }
        // A second --list, or one whose value is missing, empty or starts with "-", falls through
        // to the error below. A list named -x can be given as ./-x.
        if (a == "--list" && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-' && !haveList)
        {
            list = args[++i];
            haveList = true;
        }
        else if (!a.empty() && a[0] == '-')
        {
            // Never taken for a file name: a mistyped option must not become the packer's name.
            err = "pak: " + (a == "--list" ? std::string("--list needs one LIST") : "unknown option " + a) + "\n" +
                  kUsage;
            return 2;
        }
        else
            operands.push_back(a);
    }
    // With --list only OUTPUT remains as an operand; otherwise OUTPUT and FOLDER. An empty
    // argument counts as one too.
    if (operands.size() != (haveList ? 1u : 2u))
    {
        err = kUsage;
        return 2;
    }
    const std::string& output = operands[0];
    // operands[1] exists only without --list, as checked above.
    const std::string input = haveList ? list : operands[1];

    CPackerWriter writer;
    std::string error;
    bool ok = true;
    if (haveList)
        ok = AddListToPacker(writer, input, &error);
    else if (IsInside(output, input))
    {
        // The next run would pack the packer into itself.
        error = "\"" + output + "\" lies inside the folder \"" + input + "\"";
        ok = false;
    }
    else
        ok = AddFolderToPacker(writer, input, &error);
    if (ok && writer.Count() == 0)
    {
        error =
            haveList ? "the list \"" + input + "\" names no entries" : "the folder \"" + input + "\" holds no files";
        ok = false;
    }
    // The short circuit keeps the first error and leaves the output untouched when an earlier
    // stage failed.
    ok = ok && writer.Write(output, &error);
    if (!ok)
    {
        err = "pak: " + error + "\n";
        return 1;
    }
    out = "pak: " + std::to_string(writer.Count()) + " entries written to " + output + "\n";
    return 0;
}
