#include "shared_constants/Safe_File_Write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace corvane
{
namespace
{
bool writeAll(int fd, const void* data, size_t size)
{
    size_t written = 0;
    while (written < size)
    {
        const auto n = ::write(fd, static_cast<const char*>(data) + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool replaceFileContent(const juce::File& target, const void* data, size_t size)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory() || (data == nullptr && size > 0))
        return false;
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return false;

    // Created exclusively, never following a link someone placed under the same name.
    std::string temporary = (folder.getFullPathName() + "/.corvane-XXXXXX").toStdString();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    // mkostemp makes the file private; a preset or options file is as readable as any other file the user saves.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.getFullPathName().toRawUTF8()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

bool replaceFileText(const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return replaceFileContent(target, utf8, text.getNumBytesAsUTF8());
}
} // namespace corvane
