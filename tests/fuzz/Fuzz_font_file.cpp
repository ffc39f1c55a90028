// A font file as the font list opens it: the bytes, held in a memory file named by its /proc path, are opened as face
// 0 and face 1 by our opener in the library JUCE's font list makes, which checks the cmap's records against its bound
// and holds FreeType's allocations while a face opens; a face that opens must then load and render glyphs.
#include "shared_constants/Font_Files.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Font_Input
{
    Font_Input()
    {
        check(corvane::newFontLibrary(&library) == 0);
        fd = ::memfd_create("font", MFD_CLOEXEC);
        check(fd >= 0);
        file = juce::File("/proc/self/fd/" + juce::String(fd));
    }

    FT_Library library = nullptr;
    int fd = -1;
    juce::File file;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Font_Input input;
    check(::ftruncate(input.fd, 0) == 0);
    check(::pwrite(input.fd, data, size, 0) == static_cast<ssize_t>(size));

    for (const FT_Long index : {FT_Long(0), FT_Long(1)})
    {
        FT_Face face = nullptr;
        const auto error = corvane::openFontFace(input.library, input.file, index, &face);
        check((error == 0) == (face != nullptr));
        if (face == nullptr)
            continue;
        if (FT_Set_Pixel_Sizes(face, 0, 16) == 0)
            for (const FT_ULong character : {FT_ULong('A'), FT_ULong('g'), FT_ULong(0x3042)})
                FT_Load_Char(face, character, FT_LOAD_RENDER);
        FT_Done_Face(face);
    }
    return 0;
}
