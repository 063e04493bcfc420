// Builds resource packers for the engine: entries one after another, each a 32-bit data size, a 32-bit
// name length, the name scrambled with the engine's key, and the data.
//
// The engine finds an entry as the first one in file order whose name begins with the request, ignoring
// ASCII case, and narrows requests to the low byte of each character. So the writer refuses names that no
// lookup could reach: empty (the reader takes it for damage), 260 bytes or longer, with a byte outside
// printable ASCII, or equal to or a prefix of an earlier name (ignoring case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CPackerWriter
{
  public:
    // Why name cannot be added after the names already added; empty when it can.
    std::string CheckName(const std::string& name) const;
    // Adds an entry holding a copy of the bytes. false, with the reason in error, for a refused name.
    bool AddData(const std::string& name, const void* data, size_t size, std::string* error = nullptr);
    // Adds an entry whose data is the host file at path, read when the packer is written.
    bool AddFile(const std::string& name, const std::string& hostPath, std::string* error = nullptr);

    // The packer's bytes.
    bool Build(std::vector<uint8_t>& out, std::string* error = nullptr) const;
    // Writes the packer to a host file, readable by every user; a failure keeps the file that was there.
    bool Write(const std::string& hostPath, std::string* error = nullptr) const;

    size_t Count() const
    {
        return m_Entries.size();
    }

  private:
    struct SEntry
    {
        std::string m_Name;
        std::vector<uint8_t> m_Data;
        std::string m_HostPath; // when not empty, the data comes from this file
    };
    template <class Sink> bool WriteTo(Sink& sink, std::string* error) const;
    bool Accept(const std::string& name, std::string* error);

    std::vector<SEntry> m_Entries;
    std::set<std::string> m_Folded; // the names added, ASCII lower case
};

// Adds every regular file below folder, named by its path relative to the folder with "/" separators, in
// case-insensitive sorted order, so that a name comes before the longer names that begin with it.
bool AddFolderToPacker(CPackerWriter& writer, const std::string& folder, std::string* error = nullptr);

// Adds the entries of a list file: one "name=file" pair per line (split at the first "=", blanks around
// either part ignored), the file relative to the list's folder unless absolute; empty lines and lines
// starting with "#" are skipped, and a UTF-8 byte-order mark is allowed. Entries keep the order of the list.
bool AddListToPacker(CPackerWriter& writer, const std::string& listPath, std::string* error = nullptr);
