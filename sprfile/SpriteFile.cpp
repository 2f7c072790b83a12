/*
 * Wraps a stdio stream for one .spr save or load. Opening writes or checks the 12-byte header of
 * magic, version and file kind, all as little-endian u32 words. The primitives then write and read
 * little-endian integers and raw bytes. A failed write sets the lasting writeFailed flag instead
 * of stopping, so callers can issue many writes and check once, and CloseWrite adds flush and
 * close errors to that flag. For reading, the file size is taken at open so that Remaining can
 * bound lengths found in the file.
 */
#include "sprfile/SpriteFile.h"

#include <cstring>

#include "common/CheckedFile.h"
#include "common/Diagnostics.h"
#include "common/Messages.h"
#include "common/SafeFiles.h"

SpriteFile::SpriteFile(const char* filePath)
    : stream(nullptr), path(filePath), writing(false), writeFailed(false), fileSize(0)
{
}

int SpriteFile::OpenForWrite(uint32_t fileKind)
{
    return OpenForWrite(fileKind, FileOpenOrThrow(path.c_str(), "wb"));
}

int SpriteFile::OpenForWrite(uint32_t fileKind, FILE* opened)
{
    stream = opened;
    writing = true;
    // Clearing the flag here keeps a failure from an earlier save from leaking into this one.
    writeFailed = false;
    // The results of the header writes are not checked here; a failure surfaces through
    // writeFailed at CloseWrite.
    WriteU32(kSpriteFileMagic);
    WriteU32(kSpriteFileVersion);
    WriteU32(fileKind);
    return SPRITEFILE_OK;
}

namespace {

uint32_t LittleEndianU32(const unsigned char* bytes)
{
    // Building the value from single bytes keeps the host's byte order out of it.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

int SpriteFile::OpenForRead(uint32_t* fileKind)
{
    const char* refusal = nullptr;
    stream = OpenRegularInputStream(path.c_str(), &refusal);
    writing = false;
    if (stream == nullptr) {
        EmitFormattedMessage(MessageStream::Out, "Could not open '%s'\n", path.c_str());
        return SPRITEFILE_OPEN_FAILED;
    }
    fileSize = 0;
    // If seeking to the end fails, fileSize stays 0 and Remaining reports 0 for every position.
    if (fseeko(stream, 0, SEEK_END) == 0) {
        const int64_t end = ftello(stream);
        fileSize = end < 0 ? 0 : end;
    }
    std::fseek(stream, 0, SEEK_SET);

    unsigned char word[4];
    if (ReadBytes(word, 4) != SPRITEFILE_OK || LittleEndianU32(word) != kSpriteFileMagic) {
        LogError("SpriteFile", "BAD FILE.  Looking for valid SPR.");
        return SPRITEFILE_BAD_MAGIC;
    }
    // A short read leaves the version at 0, which is reported as found 0.0.
    std::memset(word, 0, sizeof(word));
    if (ReadBytes(word, 4) != SPRITEFILE_OK || LittleEndianU32(word) != kSpriteFileVersion) {
        uint32_t found = LittleEndianU32(word);
        // The high 16 bits are the major number and the low 16 bits the minor, so 0x10003 prints
        // as 1.3.
        LogError("SpriteFile", "BAD VERSION.  Looking for %d.%d, found %d.%d.", 1, 3, int(found >> 16),
                 int(found & 0xFFFF));
        return SPRITEFILE_BAD_VERSION;
    }
    if (ReadBytes(word, 4) != SPRITEFILE_OK) {
        LogError("SpriteFile", "'%s' ends inside its header.", path.c_str());
        return SPRITEFILE_SHORT_READ;
    }
    *fileKind = LittleEndianU32(word);
    return SPRITEFILE_OK;
}

int SpriteFile::CloseWrite()
{
    if (stream == nullptr)
        return SPRITEFILE_OK;
    // Buffered bytes meet a full disk only here.
    if (std::fflush(stream) != 0 || std::ferror(stream))
        writeFailed = true;
    // The stream is closed even after a flush failure, and either failure yields 5.
    if (FileClose(stream) != 0)
        writeFailed = true;
    stream = nullptr;
    return writeFailed ? SPRITEFILE_SHORT_WRITE : SPRITEFILE_OK;
}

int SpriteFile::CloseRead()
{
    if (stream != nullptr)
        FileClose(stream);
    stream = nullptr;
    return SPRITEFILE_OK;
}

int SpriteFile::WriteBytes(const void* source, std::size_t count)
{
    if (count == 0)
        return SPRITEFILE_OK;
    if (FileWrite(source, 1, count, stream) != count) {
        writeFailed = true;
        return SPRITEFILE_SHORT_WRITE;
    }
    return SPRITEFILE_OK;
}

int SpriteFile::WriteU16(uint32_t value)
{
    // The low byte goes first and bits above 16 are dropped, so 0x12345 is written as 0x45 0x23.
    unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    return WriteBytes(bytes, sizeof(bytes));
}

int SpriteFile::WriteU32(uint32_t value)
{
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return WriteBytes(bytes, sizeof(bytes));
}

int SpriteFile::ReadBytes(void* destination, std::size_t count)
{
    if (count == 0)
        return SPRITEFILE_OK;
    // A partial read returns 4 with the destination partly overwritten.
    return FileRead(destination, 1, count, stream) == count ? SPRITEFILE_OK : SPRITEFILE_SHORT_READ;
}

int64_t SpriteFile::Tell()
{
    return ftello(stream);
}

int SpriteFile::Seek(int64_t position)
{
    // A negative position gives -1 without calling fseeko. While writing, a failed seek marks
    // writeFailed, so a failed table patch still shows up at close.
    int result = position < 0 ? -1 : fseeko(stream, static_cast<off_t>(position), SEEK_SET);
    if (result != 0 && writing)
        writeFailed = true;
    return result;
}

int64_t SpriteFile::Remaining()
{
    const int64_t position = ftello(stream);
    // A tell error or a position past the end, for example after a seek beyond the file, gives 0
    // rather than a negative count.
    if (position < 0 || position > fileSize)
        return 0;
    return fileSize - position;
}
