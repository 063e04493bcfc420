#include "tools/pak/PackerWriter.h"

#include "base/AtomicFile.h"
#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/Packer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
std::string Fold(const std::string& s)
{
    std::string folded = s;
    for (char& c : folded)
        c = ToLowerAsciiA(c);
    return folded;
}

// The name as it can be shown in a message.
std::string Printable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s)
    {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
        {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// The system's reason for the last failed call.
std::string Reason()
{
    return strerror(errno);
}

std::string TrimBlanks(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}
} // namespace

std::string CPackerWriter::CheckName(const std::string& name) const
{
    if (name.empty())
        return "an entry needs a name";
    if (name.size() >= kPackerMaxName)
        return "name \"" + Printable(name) + "\" is " + std::to_string(name.size()) + " bytes long (" +
               std::to_string(kPackerMaxName - 1) + " at most)";
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x7F)
            return "name \"" + Printable(name) + "\" holds a byte outside printable ASCII";
    // An earlier name that begins with this one (or equals it) would always be found first.
    const std::string folded = Fold(name);
    auto it = m_Folded.lower_bound(folded);
    if (it != m_Folded.end() && it->compare(0, folded.size(), folded) == 0)
    {
        for (const SEntry& e : m_Entries)
            if (Fold(e.m_Name) == *it)
                return "name \"" + name + "\" can never be found: the earlier entry \"" + e.m_Name +
                       "\" begins with it (letter case is ignored)";
    }
    return {};
}

bool CPackerWriter::Accept(const std::string& name, std::string* error)
{
    std::string reason = CheckName(name);
    if (!reason.empty())
        return Fail(error, reason);
    m_Folded.insert(Fold(name));
    return true;
}

bool CPackerWriter::AddData(const std::string& name, const void* data, size_t size, std::string* error)
{
    if (size > UINT32_MAX)
        return Fail(error, "entry \"" + Printable(name) + "\" is larger than 4 GiB");
    if (!Accept(name, error))
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    m_Entries.push_back({name, std::vector<uint8_t>(p, p + (p ? size : 0)), {}});
    return true;
}

bool CPackerWriter::AddFile(const std::string& name, const std::string& hostPath, std::string* error)
{
    std::error_code ec;
    if (!fs::is_regular_file(hostPath, ec))
        return Fail(error, "\"" + hostPath + "\" is not a readable file");
    if (fs::file_size(hostPath, ec) > UINT32_MAX || ec)
        return Fail(error, "\"" + hostPath + "\" is larger than 4 GiB");
    if (!Accept(name, error))
        return false;
    m_Entries.push_back({name, {}, hostPath});
    return true;
}

template <class Sink> bool CPackerWriter::WriteTo(Sink& put, std::string* error) const
{
    for (const SEntry& e : m_Entries)
    {
        FILE* in = nullptr;
        uint64_t size = e.m_Data.size();
        if (!e.m_HostPath.empty())
        {
            in = fopen(e.m_HostPath.c_str(), "rb");
            std::error_code ec;
            size = in ? fs::file_size(e.m_HostPath, ec) : 0;
            if (!in || ec || size > UINT32_MAX)
            {
                if (in)
                    fclose(in);
                return Fail(error, "cannot read \"" + e.m_HostPath + "\"");
            }
        }
        uint8_t head[8];
        WriteLE32(head, static_cast<uint32_t>(size));
        WriteLE32(head + 4, static_cast<uint32_t>(e.m_Name.size()));
        std::string name = e.m_Name;
        PackerScrambleName(name.data(), static_cast<uint32_t>(name.size()));
        bool ok = put(head, sizeof head) && put(name.data(), name.size());
        if (!in)
            ok = ok && put(e.m_Data.data(), e.m_Data.size());
        else
        {
            // Copied in blocks; a file that changed size since it was measured is an error.
            uint8_t block[65536];
            for (uint64_t left = size; ok && left > 0;)
            {
                size_t n = fread(block, 1, left < sizeof block ? static_cast<size_t>(left) : sizeof block, in);
                ok = n > 0 && put(block, n);
                left -= n;
            }
            ok = ok && fgetc(in) == EOF;
            fclose(in);
        }
        if (!ok)
            return Fail(error, "cannot write the entry \"" + e.m_Name + "\"");
    }
    return true;
}

bool CPackerWriter::Build(std::vector<uint8_t>& out, std::string* error) const
{
    out.clear();
    auto put = [&](const void* p, size_t n) {
        out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return true;
    };
    return WriteTo(put, error);
}

bool CPackerWriter::Write(const std::string& hostPath, std::string* error) const
{
    // A packer is data every user of the machine reads.
    CAtomicFile file;
    if (!file.Open(hostPath, kSharedFileMode))
        return Fail(error, "cannot create \"" + hostPath + "\": " + Reason());
    std::string writeError;
    auto put = [&](const void* p, size_t n) {
        if (n == 0 || file.Write(p, n))
            return true;
        writeError = "cannot write \"" + hostPath + "\": " + Reason();
        return false;
    };
    if (!WriteTo(put, error))
        return writeError.empty() ? false : Fail(error, writeError); // the temporary file is abandoned
    if (!file.Commit())
        return Fail(error, "cannot write \"" + hostPath + "\": " + Reason());
    return true;
}

bool AddFolderToPacker(CPackerWriter& writer, const std::string& folder, std::string* error)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Fail(error, "\"" + folder + "\" is not a folder");
    struct SFile
    {
        std::string m_Folded, m_Name, m_Path;
    };
    std::vector<SFile> files;
    const fs::path root(folder);
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::string name = it->path().lexically_relative(root).generic_string();
        files.push_back({Fold(name), name, it->path().string()});
    }
    if (ec)
        return Fail(error, "cannot list \"" + folder + "\": " + ec.message());
    std::sort(files.begin(), files.end(), [](const SFile& a, const SFile& b) {
        return a.m_Folded != b.m_Folded ? a.m_Folded < b.m_Folded : a.m_Name < b.m_Name;
    });
    for (const SFile& f : files)
        if (!writer.AddFile(f.m_Name, f.m_Path, error))
            return false;
    return true;
}

bool AddListToPacker(CPackerWriter& writer, const std::string& listPath, std::string* error)
{
    std::ifstream in(listPath, std::ios::binary);
    if (!in)
        return Fail(error, "cannot read \"" + listPath + "\": " + Reason());
    const fs::path base = fs::path(listPath).parent_path();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // Editors may begin a UTF-8 file with a byte-order mark.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = TrimBlanks(line);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        const std::string name = equals == std::string::npos ? std::string() : TrimBlanks(line.substr(0, equals));
        fs::path file(equals == std::string::npos ? std::string() : TrimBlanks(line.substr(equals + 1)));
        if (name.empty() || file.empty())
            return Fail(error, listPath + ":" + std::to_string(number) + ": expected name=file");
        if (file.is_relative())
            file = base / file;
        std::string reason;
        if (!writer.AddFile(name, file.string(), &reason))
            return Fail(error, listPath + ":" + std::to_string(number) + ": " + reason);
    }
    return true;
}
