#include "shared_constants/Safe_File_Write.h"

namespace corvane
{
bool replaceFileContent(const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().createDirectory().wasOk())
        return false;

    // The temporary file is deleted by its destructor whenever it did not replace the target.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen())
            return false;
        // A short write or a failed flush (disk full, size limit, I/O error) shows in the stream's status; the flush
        // also syncs the file to disk.
        const bool written = size == 0 || out.write(data, size);
        out.flush();
        if (!written || out.getStatus().failed())
            return false;
    }
    if (temporary.getFile().getSize() != (juce::int64)size)
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileText(const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return replaceFileContent(target, utf8, text.getNumBytesAsUTF8());
}
} // namespace corvane
