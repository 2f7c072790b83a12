/*
 * Decides which file a frame name reads, trying in order the named TIFF, the PNG of the same name,
 * and the frame's cell of its action's sheet, and reports the outcome as Missing, Unreadable or
 * Loaded. LoadFrameFile opens the path with OpenRegularInput and, where the file's status is
 * known, reads it whole into a TiffFileInMemory; otherwise it reads only its first sixteen bytes.
 * Those leading bytes are checked against TIFF signatures, so that a misnamed PNG, JPEG or text
 * file gets a reason naming what it is. The TIFF is then decoded from the held memory when there
 * is one, else from the path.
 */
#include "image/FrameFileLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FolderListings.h"
#include "common/SafeFiles.h"
#include "image/FrameSheets.h"
#include "image/PngFrameLoader.h"
#include "image/TiffFileInMemory.h"
#include "image/TiffFrameLoader.h"

namespace {

bool StartsWith(const unsigned char* bytes, std::size_t count, const char* signature, std::size_t length)
{
    return count >= length && std::memcmp(bytes, signature, length) == 0;
}

// Printable ASCII and UTF-8 lead/continuation bytes, tabs and line ends: what a
// script or note saved under a frame's name looks like.
bool LooksLikeText(const unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        // Control bytes other than tab, LF and CR reject the buffer; every byte of 0x80 and above
        // passes, UTF-8 or not.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0x7F)
            return false;
    }
    // An empty buffer is not called text.
    return count > 0;
}

// Reads up to `capacity` leading bytes; errno is kept on failure.
bool ReadLeadingBytes(int fd, unsigned char* bytes, std::size_t capacity, std::size_t& count)
{
    count = 0;
    // read may return fewer bytes than asked, so this loops until capacity or end of file and
    // retries on EINTR; a 5-byte file ends with count 5 and true.
    while (count < capacity) {
        const ssize_t n = read(fd, bytes + count, capacity - count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        count += static_cast<std::size_t>(n);
    }
    return true;
}

FrameFileLoad Unreadable(std::string path, std::string reason)
{
    return UnreadableFrameFile{{std::move(reason)}, std::move(path)};
}

FrameFileLoad Missing()
{
    return std::optional<FrameFile>();
}

FrameFileLoad Loaded(FrameImage image, std::string path)
{
    return std::optional<FrameFile>(FrameFile{std::move(image), std::move(path)});
}

// Frames drawn on sheets: a frame without a file of its own is its cell of
// its action's sheet, so one file overrides one cell.
FrameFileLoad LoadSheetCellInstead(const char* tiffPath)
{
    SheetCellLoad cell = LoadSheetCell(tiffPath);
    switch (cell.status) {
    case SheetCellLoad::Status::NotInSheet:
        return Missing();
    case SheetCellLoad::Status::Unreadable:
        return Unreadable(std::move(cell.path), std::move(cell.reason));
    // Kept apart from Unreadable by refusedSheet, so callers can tell that a sheet does not fit
    // the script.
    case SheetCellLoad::Status::Refused: {
        UnreadableFrameFile refused{{std::move(cell.reason)}, std::move(cell.path)};
        refused.refusedSheet = true;
        return refused;
    }
    case SheetCellLoad::Status::Loaded:
        break;
    }
    FrameImage image;
    // The image takes ownership of the cell's pixel buffer.
    image.pixels.reset(cell.pixels);
    image.width = cell.width;
    image.height = cell.height;
    return Loaded(std::move(image), std::move(cell.path));
}

// Frames drawn as PNG: NAME.png is read where NAME.tif does not exist, so a
// folder that has both converts from its TIFFs, to the same sprite file as
// without the PNGs.
FrameFileLoad LoadPngInstead(const char* tiffPath)
{
    std::string pngPath = PngFrameFileName(tiffPath);
    // An empty name means the path does not end in ".tif", so no PNG is tried.
    if (pngPath.empty() || KnownAbsent(pngPath.c_str()))
        return LoadSheetCellInstead(tiffPath);
    Result<std::optional<FrameImage>> png = LoadPngFrame(pngPath.c_str());
    if (!png)
        return Unreadable(std::move(pngPath), png.Reason());
    // An empty value from LoadPngFrame falls through to the sheet, like an absent PNG.
    if (!png.Value())
        return LoadSheetCellInstead(tiffPath);
    return Loaded(std::move(*png.Value()), std::move(pngPath));
}

} // namespace

std::string PngFrameFileName(const char* tiffPath)
{
    const std::size_t length = std::strlen(tiffPath);
    // "a.tif" has length 5 and ".tif" from index 1, giving "a.png"; strcmp is case-sensitive, so
    // "a.TIF" gives an empty name.
    if (length < 4 || std::strcmp(tiffPath + length - 4, ".tif") != 0)
        return std::string();
    return std::string(tiffPath, length - 4) + ".png";
}

std::string DescribeNonTiffSignature(const unsigned char* bytes, std::size_t count)
{
    // Little- and big-endian headers of classic TIFF (42) and BigTIFF (43); an empty result means
    // the bytes are a TIFF.
    if (StartsWith(bytes, count, "II*\0", 4) || StartsWith(bytes, count, "MM\0*", 4) ||
        StartsWith(bytes, count, "II+\0", 4) || StartsWith(bytes, count, "MM\0+", 4))
        return std::string();
    if (count == 0)
        return "the file is empty";
    if (StartsWith(bytes, count, "\x89PNG\r\n\x1a\n", 8))
        return "it is a PNG image";
    if (StartsWith(bytes, count, "\xFF\xD8\xFF", 3))
        return "it is a JPEG image";
    if (StartsWith(bytes, count, "GIF87a", 6) || StartsWith(bytes, count, "GIF89a", 6))
        return "it is a GIF image";
    // The 14-byte minimum keeps a short file that merely starts with "BM" from being called a BMP.
    if (StartsWith(bytes, count, "BM", 2) && count >= 14)
        return "it is a BMP image";
    if (count >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0)
        return "it is a WebP image";
    if (LooksLikeText(bytes, count))
        return "it is a text file";
    return "its first bytes are no known image signature";
}

FrameFileLoad LoadFrameFile(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return Missing();
    if (KnownAbsent(path))
        return LoadPngInstead(path);
    const char* refusal = nullptr;
    const int fd = OpenRegularInput(AT_FDCWD, path, &refusal);
    // A refusal means something is at the path but was not opened as input; it is Unreadable, with
    // no PNG fallback.
    if (fd < 0 && refusal != nullptr)
        return Unreadable(path, refusal);
    if (fd < 0) {
        // Only these two errors count as absence; any other, such as a permission error, makes the
        // file Unreadable.
        if (errno == ENOENT || errno == ENOTDIR)
            return LoadPngInstead(path);
        const std::string reason = std::string("it cannot be opened: ") + std::strerror(errno);
        return Unreadable(path, reason);
    }
    struct stat status {};
    const bool known = fstat(fd, &status) == 0;
    // A frame file is read once: its first bytes tell what it is, and libtiff
    // decodes the same memory.
    TiffFileInMemory file;
    // When fstat fails the file is not held, and only its leading bytes are read from the
    // descriptor.
    const TiffFileInMemory::Hold hold = known ? file.ReadWhole(fd, status) : TiffFileInMemory::Hold::NotHeld;
    unsigned char leading[16];
    std::size_t count = 0;
    bool read = hold != TiffFileInMemory::Hold::Failed;
    if (hold == TiffFileInMemory::Hold::Held) {
        count = std::min(sizeof leading, file.Size());
        std::memcpy(leading, file.Bytes(), count);
    } else if (read) {
        read = ReadLeadingBytes(fd, leading, sizeof leading, count);
    }
    // errno is saved before close, which may overwrite it.
    const int readError = errno;
    close(fd);
    if (!read)
        return Unreadable(path, std::string("it cannot be read: ") + std::strerror(readError));
    const std::string other = DescribeNonTiffSignature(leading, count);
    if (!other.empty())
        return Unreadable(path, "not a TIFF file: " + other);

    // Decoding the held memory spares a second read of the file.
    Result<FrameImage> image =
        hold == TiffFileInMemory::Hold::Held ? LoadTiffFrameExplained(path, file) : LoadTiffFrameExplained(path);
    if (!image)
        return Unreadable(path, image.Reason());
    return Loaded(std::move(image).Value(), path);
}

const std::string& FrameFileRead(const FrameFileLoad& load)
{
    // Static, so the reference returned for Missing stays valid after the call.
    static const std::string missing;
    if (!load)
        return load.Failure().path;
    return load.Value() ? load.Value()->path : missing;
}
