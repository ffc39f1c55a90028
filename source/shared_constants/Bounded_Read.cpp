#include "shared_constants/Bounded_Read.h"

#include "shared_constants/Utf8_String.h"
#include "shared_constants/Utf8_Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace corvane
{
namespace
{
// Owns a descriptor opened for reading and checked to be a regular file within the size cap.
class Checked_Descriptor
{
  public:
    Checked_Descriptor(const juce::File& file, juce::int64 maxBytes)
    {
        const auto path = file.getFullPathName();
        if (path.isEmpty())
            return;

        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
        fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return;

        struct stat info
        {
        };
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > maxBytes)
        {
            release();
            return;
        }
        size = static_cast<juce::int64>(info.st_size);
    }

    ~Checked_Descriptor() { release(); }
    Checked_Descriptor(const Checked_Descriptor&) = delete;
    Checked_Descriptor& operator=(const Checked_Descriptor&) = delete;

    bool ok() const noexcept { return fd >= 0; }
    int get() const noexcept { return fd; }
    juce::int64 length() const noexcept { return size; }

    int take() noexcept
    {
        const auto taken = fd;
        fd = -1;
        return taken;
    }

  private:
    void release() noexcept
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd = -1;
    juce::int64 size = 0;
};

// Reads up to `count` bytes at `offset`, retrying interrupted and short reads. Returns the bytes read, or -1.
juce::int64 readAt(int fd, void* destination, juce::int64 count, juce::int64 offset)
{
    juce::int64 total = 0;
    while (total < count)
    {
        const auto n = ::pread(fd, static_cast<char*>(destination) + total, static_cast<size_t>(count - total),
                               static_cast<off_t>(offset + total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

// The size is the one the descriptor reported when it was checked: a file that grows afterwards is read up to that
// size only, so the cap holds whatever another program does to the file meanwhile.
class Checked_File_Stream final : public juce::InputStream
{
  public:
    Checked_File_Stream(int descriptor, juce::int64 size) : fd(descriptor), total(size) {}
    ~Checked_File_Stream() override { ::close(fd); }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64>(0, total, newPosition);
        return true;
    }

    int read(void* destination, int maxBytesToRead) override
    {
        const auto wanted = juce::jmin<juce::int64>(juce::jmax(0, maxBytesToRead), total - position);
        if (wanted <= 0)
            return 0;
        const auto n = readAt(fd, destination, wanted, position);
        if (n <= 0)
            return 0;
        position += n;
        return static_cast<int>(n);
    }

  private:
    int fd;
    juce::int64 total;
    juce::int64 position = 0;
};
} // namespace

std::optional<juce::MemoryBlock> readRegularFile(const juce::File& file, juce::int64 maxBytes)
{
    if (maxBytes < 0)
        return std::nullopt;
    Checked_Descriptor descriptor(file, maxBytes);
    if (!descriptor.ok())
        return std::nullopt;

    // One byte more than allowed is asked for: a file that grew past the cap since the check is refused, not cut.
    juce::MemoryBlock bytes(static_cast<size_t>(descriptor.length() + 1));
    const auto n = readAt(descriptor.get(), bytes.getData(), static_cast<juce::int64>(bytes.getSize()), 0);
    if (n < 0 || n > maxBytes)
        return std::nullopt;
    bytes.setSize(static_cast<size_t>(n));
    return bytes;
}

std::unique_ptr<juce::InputStream> openRegularFile(const juce::File& file, juce::int64 maxBytes)
{
    if (maxBytes < 0)
        return nullptr;
    Checked_Descriptor descriptor(file, maxBytes);
    if (!descriptor.ok())
        return nullptr;
    const auto size = descriptor.length();
    return std::make_unique<Checked_File_Stream>(descriptor.take(), size);
}

// The same rule as every String made from UTF-8 (Utf8_Text.h), so what passes here is kept byte for byte.
bool isValidUtf8(const void* data, size_t size)
{
    return utf8::isWellFormed(static_cast<const char*>(data), size);
}

// Shown names take the same U+FFFD rule as every String made from outside bytes.
juce::String readableText(const void* data, size_t size)
{
    if (data == nullptr)
        return {};
    return textFromOutsideBytes(static_cast<const char*>(data), size);
}
} // namespace corvane
