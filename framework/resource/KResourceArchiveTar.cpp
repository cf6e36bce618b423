/*
 * Reads tar archives by scanning the headers once at open and answering later requests from a
 * table in memory. The scan steps from header to header, checks each one, and records name,
 * offset, size and time of files and folders; the data itself stays on disk. openFile and loadFile
 * look the entry up and read straight from its recorded offset. They rely on the scan having
 * checked that the data range lies inside the archive. A stream is a window over that range with
 * its own position.
 */
#include "framework/resource/KResourceArchiveTar.h"

#include "framework/resource/KResourceNames.h"
#include "framework/system/KLog.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int64_t kBlock = 512;
constexpr size_t kMaxTarName = 255;
// Limit for names from long-name records, which are read into a buffer one byte larger. The
// table's own limit of 255 is applied afterwards.
constexpr size_t kMaxLongName = 259;

// Header fields.
constexpr size_t kNameOffset = 0, kNameSize = 100;
constexpr size_t kSizeOffset = 124, kMtimeOffset = 136, kNumberSize = 12;
constexpr size_t kChecksumOffset = 148, kChecksumSize = 8;
constexpr size_t kTypeOffset = 156;
constexpr size_t kMagicOffset = 257;
constexpr size_t kPrefixOffset = 345, kPrefixSize = 155;

// Octal text of at most `length` characters: leading blanks, an optional sign, then digits up
// to the first character that is not one. No digits read as 0.
int64_t readOctal(const unsigned char *field, size_t length) {
    size_t i = 0;
    while (i < length && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    // The sign is consumed here, so the digit loop starts after it.
    if (i < length && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    int64_t value = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        // Checked before the shift, which would overflow otherwise. Saturating lets the range
        // check in open() reject such a size. As a normal case, "00000001750" reads as 1000.
        if (value > (INT64_MAX >> 3)) return negative ? INT64_MIN : INT64_MAX;
        value = (value << 3) | (field[i] - '0');
    }
    return negative ? -value : value;
}

std::string fieldText(const unsigned char *field, size_t length) {
    // A name that fills its field has no terminating NUL, so the field width bounds the search.
    size_t used = 0;
    while (used < length && field[used]) ++used;
    return std::string(reinterpret_cast<const char *>(field), used);
}

bool isZeroBlock(const unsigned char *block) {
    for (int64_t i = 0; i < kBlock; ++i) {
        if (block[i]) return false;
    }
    return true;
}

// The header's checksum field against the sum of its bytes, the field itself counted as blanks.
// Old writers summed signed bytes; both sums are accepted.
bool checksumMatches(const unsigned char *block) {
    const int64_t stored = readOctal(block + kChecksumOffset, kChecksumSize);
    int64_t unsignedSum = 0, signedSum = 0;
    for (int64_t i = 0; i < kBlock; ++i) {
        const bool inField = i >= int64_t(kChecksumOffset) && i < int64_t(kChecksumOffset + kChecksumSize);
        const unsigned char byte = inField ? ' ' : block[i];
        unsignedSum += byte;
        // The two sums differ only for bytes from 0x80 up: 0xE9 adds 233 to one and -23 to the
        // other.
        signedSum += static_cast<signed char>(byte);
    }
    return stored == unsignedSum || stored == signedSum;
}

// A member name as the table keeps it: '\' as '/', any leading "./" dropped.
std::string memberName(std::string name) {
    name = KResourceNames::withSlashes(name);
    size_t start = 0;
    // start never passes the end of the string, so neither compare nor substr can throw.
    // "././/a.txt" becomes "a.txt" and "./" becomes empty.
    while (name.compare(start, 2, "./") == 0) {
        start += 2;
        while (start < name.size() && name[start] == '/') ++start;
    }
    return name.substr(start);
}

}  // namespace

// --- Stream ---

int KResourceFileTar::read(void *buffer, size_t count) {
    if (!m_archive) return K_RES_NOT_SUPPORTED;
    if (count == 0) return K_RES_OK;

    unsigned char *out = static_cast<unsigned char *>(buffer);
    const int64_t wanted = static_cast<int64_t>(count);
    int64_t position = m_position;
    int64_t done = 0;
    int64_t delivered = 0;

    // The part before the file's start is delivered as zeros and counts as read. From position -4,
    // a read of 10 on a 3-byte file gives 4 zeros, the 3 bytes and 3 more zeros, and fails because
    // only 7 were delivered.
    if (position < 0) {
        int64_t before = -position < wanted ? -position : wanted;
        memset(out, 0, static_cast<size_t>(before));
        done = before;
        delivered = before;
        position += before;
    }
    if (done < wanted && position < m_size) {
        int64_t available = m_size - position;
        int64_t part = wanted - done < available ? wanted - done : available;
        delivered +=
            static_cast<int64_t>(m_archive->readAt(out + done, static_cast<size_t>(part), m_dataOffset + position));
    }
    if (delivered < wanted) memset(out + delivered, 0, static_cast<size_t>(wanted - delivered));

    // Moves by the full request even after a short read, unlike the loose-file stream, which moves
    // by what arrived.
    m_position += wanted;
    return delivered == wanted ? K_RES_OK : K_RES_READ_FAILED;
}

// --- Archive ---

KResourceArchiveTar::~KResourceArchiveTar() { close(); }

void KResourceArchiveTar::close() {
    m_file.reset();
    m_path.clear();
    m_table.clear();
}

int KResourceArchiveTar::open(const char *archivePath, int, const char *) {
    // Reopening starts from an empty table. m_file is set only once the scan succeeds, so after a
    // failure openFile and loadFile find nothing to read from.
    close();
    if (!archivePath) return K_RES_OPEN_FAILED;
    std::string resolved;
    std::string path = KResourceNames::withSlashes(archivePath);
    if (!KResourceNames::resolveNoCase(path, &resolved)) return K_RES_OPEN_FAILED;
    std::shared_ptr<const OsReadFile> file = OsReadFile::open(resolved.c_str());
    if (!file) return K_RES_OPEN_FAILED;

    const int64_t length = file->size();
    unsigned char block[kBlock];
    std::string longName;
    bool longNamePending = false;
    int zeroBlocks = 0;
    int64_t offset = 0;
    bool damaged = false;

    // An empty file would skip the loop below and mount as an archive without entries.
    if (length == 0) {
        KLog::warning("Resource", "archive '%s' seems to be invalid", archivePath);
        return K_RES_OPEN_FAILED;
    }
    while (offset < length) {
        const bool whole = file->readAt(block, kBlock, offset) == static_cast<size_t>(kBlock);
        if (!whole || (!isZeroBlock(block) && !checksumMatches(block))) {
            // A first block that is no header: not a tar archive. Later: a damaged or cut archive.
            if (offset == 0) {
                KLog::warning("Resource", "archive '%s' seems to be invalid", archivePath);
                return K_RES_OPEN_FAILED;
            }
            // Damage after the first block is not fatal: the entries found so far stay usable and
            // the archive still mounts, with a warning.
            damaged = true;
            break;
        }

        if (isZeroBlock(block)) {
            // Two zero blocks in a row mark the end of a tar archive; a single one is stepped
            // over.
            if (++zeroBlocks == 2) break;
            offset += kBlock;
            continue;
        }
        zeroBlocks = 0;

        // Checked for every member type, since the size also decides where the next header is
        // looked for. A whole block was read at offset, so length - offset - kBlock cannot be
        // negative. Keeping size below INT_MAX makes the later casts to int exact.
        int64_t size = readOctal(block + kSizeOffset, kNumberSize);
        // The data must lie inside the archive: a negative or oversized size ends the scan.
        if (size < 0 || size > length - offset - kBlock || size >= INT_MAX) {
            damaged = true;
            break;
        }

        std::string name = fieldText(block + kNameOffset, kNameSize);
        char type = static_cast<char>(block[kTypeOffset]);

        // The GNU form for long names: the data of this member is the name of the next one, so it
        // is held back until that header arrives.
        if (name == "././@LongLink") {
            char buffer[kMaxLongName + 1];
            size_t want = static_cast<size_t>(size) < kMaxLongName ? static_cast<size_t>(size) : kMaxLongName;
            longName.clear();
            longNamePending = false;
            if (file->readAt(buffer, want, offset + kBlock) == want) {
                buffer[want] = 0;
                // Assigned as a C string, so the name ends at its first NUL, even if the record is
                // padded.
                longName = buffer;
                longNamePending = true;
            }
        } else {
            // Regular files ('0', or NUL in old archives) and folders ('5') enter the table. Other
            // types are stepped over, and a pending long name is dropped with them so that it
            // cannot attach to a later member.
            if (type == '0' || type == 0 || type == '5') {
                Entry entry;
                if (longNamePending) {
                    entry.name = longName;
                } else {
                    // Six bytes are compared, the NUL included. GNU archives have a blank there
                    // and use the prefix area differently, so their bytes are not taken for a
                    // path.
                    if (memcmp(block + kMagicOffset, "ustar", 6) == 0) {
                        std::string prefix = fieldText(block + kPrefixOffset, kPrefixSize);
                        if (!prefix.empty()) name = prefix + "/" + name;
                    }
                    entry.name = name;
                }
                // Cut before cleaning, so a leading "./" counts towards the 255 characters.
                if (entry.name.size() > kMaxTarName) entry.name.resize(kMaxTarName);
                entry.name = memberName(std::move(entry.name));
                entry.isFolder = type == '5';
                entry.dataOffset = entry.isFolder ? 0 : offset + kBlock;
                entry.size = entry.isFolder ? 0 : size;
                entry.modificationTime = readOctal(block + kMtimeOffset, kNumberSize);
                // "./" itself names the archive's top folder, which is no member.
                if (!entry.name.empty()) m_table.add(std::move(entry));
            }
            longName.clear();
            longNamePending = false;
        }

        // Data is padded to whole blocks: for a size of 1000, (1000 + 511) / 512 * 512 = 1024, so
        // the next header is 1536 bytes on. A size of 0 adds only the header.
        offset += kBlock + (size + kBlock - 1) / kBlock * kBlock;
    }
    if (damaged) KLog::warning("Resource", "archive '%s' seems to be invalid", archivePath);
    m_file = std::move(file);
    m_path = archivePath;

    int count = static_cast<int>(m_table.entries().size());
    KLog::info("Resource", "added archive '%s' with %d %s", archivePath, count, count == 1 ? "entry" : "entries");
    return K_RES_OK;
}

bool KResourceArchiveTar::enumerate(const char *folder, EnumerateCallback callback, void *user) {
    return m_table.enumerate(folder, callback, user);
}

bool KResourceArchiveTar::getFileInfo(const char *name, KResourceFileInfo *info) {
    const Entry *entry = m_table.find(name, false);
    if (!entry) return false;
    if (info) {
        info->isFolder = entry->isFolder;
        info->inArchive = true;
        info->modificationTime = entry->modificationTime;
        info->size = static_cast<int>(entry->size);
    }
    return true;
}

KResourceFile *KResourceArchiveTar::openFile(const char *name) {
    const Entry *entry = m_table.find(name, true);
    if (!entry || !m_file) return nullptr;
    // The caller owns the stream. It gets the data offset and size by value, so its reads need no
    // further table lookup.
    return new KResourceFileTar(m_file, entry->dataOffset, entry->size);
}

bool KResourceArchiveTar::loadFile(const char *name, char **data, int *size) {
    const Entry *entry = m_table.find(name, true);
    if (!entry || !m_file) return false;
    // Tested before allocating, so a large entry costs no memory. openFile has no such limit.
    if (entry->size > KResource::loadLimit()) {
        KLog::error("Resource", "cannot read '%s' from archive '%s': %lld bytes, more than the load limit",
                    entry->name.c_str(), m_path.c_str(), static_cast<long long>(entry->size));
        return false;
    }
    char *bytes = new (std::nothrow) char[static_cast<size_t>(entry->size) + 1];
    if (!bytes) return false;
    // A short read discards the buffer, so the caller gets the whole entry or nothing.
    if (m_file->readAt(bytes, static_cast<size_t>(entry->size), entry->dataOffset) !=
        static_cast<size_t>(entry->size)) {
        delete[] bytes;
        return false;
    }
    bytes[entry->size] = 0;
    *data = bytes;
    *size = static_cast<int>(entry->size);
    return true;
}
