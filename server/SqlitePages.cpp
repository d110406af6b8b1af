#include "server/SqlitePages.h"

#include "server/StoredName.h"
#include "server/Utf8.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace server {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t FILE_HEADER_BYTES = 100;
constexpr std::size_t WAL_HEADER_BYTES = 32, WAL_FRAME_HEADER_BYTES = 24;
constexpr std::uint8_t TABLE_LEAF = 0x0D;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::uint32_t bigEndian(std::string_view b, std::size_t at, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

bool isPageSize(std::uint32_t n) {
    return n >= 512 && n <= 65536 && (n & (n - 1)) == 0;
}

/// An SQLite varint at `at` (1 to 9 bytes); nothing past the end.
std::optional<std::uint64_t> varint(std::string_view b, std::size_t& at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= b.size())
            return std::nullopt;
        const auto byte = static_cast<std::uint8_t>(b[at++]);
        if (i == 8)
            return (v << 8) | byte;
        v = (v << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return v;
    }
    return v;
}

/// A record of the recordings table, if `payload` is one: name, title, size in bytes, time.
std::optional<Recording> recordingOf(std::string_view payload) {
    std::size_t at = 0;
    const auto headerBytes = varint(payload, at);
    if (!headerBytes || *headerBytes > payload.size() || *headerBytes < at)
        return std::nullopt;
    std::uint64_t types[4];
    std::size_t columns = 0;
    while (at < *headerBytes) {
        const auto type = varint(payload, at);
        if (!type || columns == 4)
            return std::nullopt;
        types[columns++] = *type;
    }
    if (columns != 4 || types[0] < 13 || types[0] % 2 == 0 || types[1] < 13 || types[1] % 2 == 0)
        return std::nullopt;
    auto intBytes = [](std::uint64_t type) -> std::optional<std::size_t> {
        static constexpr std::size_t SIZES[] = {0, 1, 2, 3, 4, 6, 8};
        if (type >= 1 && type <= 6)
            return SIZES[type];
        if (type == 8 || type == 9)
            return 0;
        return std::nullopt;
    };
    const auto sizeBytes = intBytes(types[2]), timeBytes = intBytes(types[3]);
    if (!sizeBytes || !timeBytes)
        return std::nullopt;
    const std::size_t nameLength = (types[0] - 13) / 2, titleLength = (types[1] - 13) / 2;
    std::size_t body = *headerBytes;
    if (body + nameLength + titleLength + *sizeBytes + *timeBytes > payload.size())
        return std::nullopt;
    auto integer = [&](std::uint64_t type, std::size_t bytes) {
        if (type == 8 || type == 9)
            return static_cast<std::int64_t>(type - 8);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v = (v << 8) | static_cast<std::uint8_t>(payload[body + i]);
        if (bytes < 8 && (v >> (bytes * 8 - 1)) & 1) // negative: extend the sign
            v |= ~std::uint64_t(0) << (bytes * 8);
        body += bytes;
        return static_cast<std::int64_t>(v);
    };
    Recording rec;
    rec.name = std::string(payload.substr(body, nameLength));
    body += nameLength;
    rec.title = std::string(payload.substr(body, titleLength));
    body += titleLength;
    rec.sizeBytes = integer(types[2], *sizeBytes);
    rec.createdAtMs = integer(types[3], *timeBytes);
    if (!StoredName::isWellFormed(rec.name) || rec.sizeBytes <= 0 || rec.createdAtMs <= 0)
        return std::nullopt;
    for (std::size_t i = 0; i < rec.title.size();) {
        const Utf8Character ch = utf8CharacterAt(rec.title, i);
        if (!ch.valid || ch.codePoint < 0x20)
            return std::nullopt;
        i += ch.length;
    }
    return rec;
}

/// The recordings in one page, if it is a table leaf. `usable` is the page size less its reserved bytes.
void readPage(std::string_view page, bool first, std::size_t usable, std::vector<Recording>& out) {
    const std::size_t header = first ? FILE_HEADER_BYTES : 0;
    if (page.size() < header + 8 || static_cast<std::uint8_t>(page[header]) != TABLE_LEAF)
        return;
    const std::uint32_t cells = bigEndian(page, header + 3, 2);
    const std::size_t maxLocal = usable - 35;
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::size_t pointerAt = header + 8 + 2 * i;
        if (pointerAt + 2 > page.size())
            return;
        std::size_t at = bigEndian(page, pointerAt, 2);
        if (at < header + 8 || at >= page.size())
            continue;
        const auto payloadBytes = varint(page, at);
        if (!payloadBytes || !varint(page, at) || *payloadBytes > maxLocal ||
            at + *payloadBytes > page.size())
            continue; // cut, or spilling onto overflow pages
        if (auto rec = recordingOf(page.substr(at, static_cast<std::size_t>(*payloadBytes))))
            out.push_back(std::move(*rec));
    }
}

std::vector<Recording> readPages(std::string_view file, std::string_view wal, std::uint32_t pageSize,
                                 std::size_t reserved) {
    std::vector<Recording> out;
    const std::size_t usable = pageSize - reserved;
    // The log first: its pages are newer than the file's.
    if (wal.size() >= WAL_HEADER_BYTES && bigEndian(wal, 8, 4) == pageSize) {
        for (std::size_t at = WAL_HEADER_BYTES; at + WAL_FRAME_HEADER_BYTES + pageSize <= wal.size();
             at += WAL_FRAME_HEADER_BYTES + pageSize) {
            const std::uint32_t number = bigEndian(wal, at, 4);
            readPage(wal.substr(at + WAL_FRAME_HEADER_BYTES, pageSize), number == 1, usable, out);
        }
    }
    for (std::size_t at = 0; at < file.size(); at += pageSize)
        readPage(file.substr(at, pageSize), at == 0, usable,
                 out); // a cut last page is read as far as it goes
    return out;
}

} // namespace

std::vector<Recording> SqlitePages::recordings(const fs::path& database) {
    const std::string file = readFile(database);
    const std::string wal = readFile(database.string() + "-wal");
    if (file.empty() && wal.empty())
        return {};
    // The page size from the header when it is readable there, else every size, keeping the one that reads
    // the most rows.
    std::vector<std::uint32_t> sizes;
    std::size_t reserved = 0;
    if (file.size() >= FILE_HEADER_BYTES) {
        std::uint32_t stated = bigEndian(file, 16, 2);
        if (stated == 1)
            stated = 65536;
        reserved = static_cast<std::uint8_t>(file[20]);
        if (isPageSize(stated) && reserved < 480)
            sizes.push_back(stated);
    }
    if (sizes.empty()) {
        reserved = 0;
        for (std::uint32_t s = 512; s <= 65536; s *= 2)
            sizes.push_back(s);
    }
    std::vector<Recording> best;
    for (std::uint32_t size : sizes) {
        auto found = readPages(file, wal, size, reserved);
        if (found.size() > best.size())
            best = std::move(found);
    }
    std::vector<Recording> out;
    std::set<std::string> seen;
    for (Recording& r : best)
        if (seen.insert(r.name).second)
            out.push_back(std::move(r));
    return out;
}

} // namespace server
