#include "shared_constants/Font_Files.h"

#include FT_SYSTEM_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace corvane
{
namespace
{
// The stream a face reads from. FreeType calls close when the face is done, and also when FT_Open_Face fails after
// taking the stream; it never frees a stream it was handed, so the face's stream frees itself on close.
struct Descriptor_Stream
{
    FT_StreamRec rec{};
    int fd = -1;
    bool ownedByFace = false; // set once FT_Open_Face has succeeded, on the thread that opened it

    ~Descriptor_Stream()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Descriptor_Stream* streamOf(FT_Stream stream)
{
    return static_cast<Descriptor_Stream*>(stream->descriptor.pointer);
}

unsigned long readAt(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    // A count of 0 is FreeType asking whether it may seek there: 0 means yes.
    if (count == 0)
        return offset <= stream->size ? 0 : 1;

    const auto fd = streamOf(stream)->fd;
    unsigned long done = 0;
    while (done < count)
    {
        const auto got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<unsigned long>(got);
    }
    return done;
}

void closeStream(FT_Stream stream)
{
    auto* owner = streamOf(stream);
    if (owner->fd >= 0)
        ::close(owner->fd);
    owner->fd = -1;
    if (owner->ownedByFace)
        delete owner;
}
} // namespace

FT_Error openFontFace(FT_Library library, const juce::File& file, FT_Long faceIndex, FT_Face* face,
                      juce::int64 maxBytes)
{
    *face = nullptr;
    const auto path = file.getFullPathName();
    if (!juce::File::isAbsolutePath(path))
        return FT_Err_Cannot_Open_Resource;

    auto stream = std::make_unique<Descriptor_Stream>();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    stream->fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (stream->fd < 0)
        return FT_Err_Cannot_Open_Resource;

    struct stat info
    {
    };
    if (::fstat(stream->fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > maxBytes)
        return FT_Err_Cannot_Open_Resource;

    stream->rec.size = static_cast<unsigned long>(info.st_size);
    stream->rec.descriptor.pointer = stream.get();
    stream->rec.read = readAt;
    stream->rec.close = closeStream;

    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream->rec;
    const auto error = FT_Open_Face(library, &args, faceIndex, face);
    if (error != 0)
    {
        *face = nullptr;
        return error; // the stream, closed by FreeType or not, is freed here
    }
    stream.release()->ownedByFace = true;
    return 0;
}
} // namespace corvane
