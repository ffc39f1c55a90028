// What each built plug-in module offers the dynamic linker, read from its ELF dynamic symbol table the way the loader
// sees it: the format's entry points and nothing more. Any other global definition can be bound by another module
// loaded into the same host (another build of Corvane, or anything using the same names), so one module would run on
// the other's data.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The names of the symbols a 64-bit ELF file defines in its dynamic symbol table and makes visible to other modules:
// what `nm -D --defined-only` lists, less the local ones.
struct Dynamic_Symbols
{
    std::string error;
    std::set<std::string> defined;
};

template <typename T> bool readAt(std::ifstream& in, std::uint64_t offset, T* out, std::size_t count = 1)
{
    in.seekg((std::streamoff)offset);
    in.read(reinterpret_cast<char*>(out), (std::streamsize)(sizeof(T) * count));
    return (bool)in;
}

Dynamic_Symbols definedDynamicSymbols(const std::string& path)
{
    Dynamic_Symbols result;
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in || !readAt(in, 0, &header))
        return {"cannot read " + path, {}};
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return {path + " is not a 64-bit ELF file", {}};

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(in, header.e_shoff, sections.data(), sections.size()))
        return {"cannot read the section headers of " + path, {}};
    for (const auto& section : sections)
    {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size() || section.sh_entsize == 0)
            continue;
        const auto& strings = sections[section.sh_link];
        std::vector<char> names(strings.sh_size + 1, '\0');
        std::vector<Elf64_Sym> symbols(section.sh_size / section.sh_entsize);
        if (!readAt(in, strings.sh_offset, names.data(), strings.sh_size) ||
            !readAt(in, section.sh_offset, symbols.data(), symbols.size()))
            return {"cannot read the dynamic symbols of " + path, {}};
        for (const auto& symbol : symbols)
        {
            const auto binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || binding == STB_LOCAL || symbol.st_name >= strings.sh_size)
                continue;
            result.defined.insert(names.data() + symbol.st_name);
        }
        return result;
    }
    return {path + " has no dynamic symbol table", {}};
}

// The flags of the dynamic section (DT_FLAGS), or an error.
struct Dynamic_Flags
{
    std::string error;
    std::uint64_t flags = 0;
};

Dynamic_Flags dynamicFlags(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in || !readAt(in, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return {"cannot read " + path + " as a 64-bit ELF file"};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(in, header.e_shoff, sections.data(), sections.size()))
        return {"cannot read the section headers of " + path};
    for (const auto& section : sections)
    {
        if (section.sh_type != SHT_DYNAMIC || section.sh_entsize != sizeof(Elf64_Dyn))
            continue;
        std::vector<Elf64_Dyn> entries(section.sh_size / sizeof(Elf64_Dyn));
        if (!readAt(in, section.sh_offset, entries.data(), entries.size()))
            return {"cannot read the dynamic section of " + path};
        Dynamic_Flags result;
        for (const auto& entry : entries)
            if (entry.d_tag == DT_FLAGS)
                result.flags = entry.d_un.d_val;
        return result;
    }
    return {path + " has no dynamic section"};
}

std::set<std::string> split(const std::string& list)
{
    std::set<std::string> names;
    std::istringstream in(list);
    for (std::string name; in >> name;)
        names.insert(name);
    return names;
}

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const auto& n : names)
        text += "\n  " + n;
    return text;
}

struct Module_Case
{
    const char* format;
    const char* path;
    // What a host looks up, named here rather than taken from the lists that write the version scripts, so that a
    // name dropped from a list (or one added to it) shows here.
    const char* entryPoints;
};

void PrintTo(const Module_Case& c, std::ostream* out)
{
    *out << c.format << " module " << c.path;
}

class Exported_Symbols : public ::testing::TestWithParam<Module_Case>
{
};

TEST_P(Exported_Symbols, the_module_defines_exactly_its_formats_entry_points_for_other_modules)
{
    const auto& c = GetParam();
    const auto symbols = definedDynamicSymbols(c.path);
    ASSERT_TRUE(symbols.error.empty()) << symbols.error;

    const auto expected = split(c.entryPoints);
    std::set<std::string> extra, missing;
    for (const auto& name : symbols.defined)
        if (expected.count(name) == 0)
            extra.insert(name);
    for (const auto& name : expected)
        if (symbols.defined.count(name) == 0)
            missing.insert(name);
    EXPECT_TRUE(missing.empty()) << "a host could not find:" << joined(missing);
    std::set<std::string> some;
    for (auto it = extra.begin(); it != extra.end() && some.size() < 20; ++it)
        some.insert(*it);
    EXPECT_TRUE(extra.empty()) << extra.size() << " other symbols are exported, among them:" << joined(some);
}

// A module a host loads at run time may take its thread-local storage only as the C library hands it out on demand:
// the static reserve that initial-exec storage comes from is small and shared by every module, and a host full of
// plug-ins can use it up, so that loading this one fails ("cannot allocate memory in static TLS block").
TEST_P(Exported_Symbols, the_module_takes_nothing_from_the_static_thread_local_reserve)
{
    const auto& c = GetParam();
    const auto dynamic = dynamicFlags(c.path);
    ASSERT_TRUE(dynamic.error.empty()) << dynamic.error;
    EXPECT_EQ(dynamic.flags & DF_STATIC_TLS, 0u) << "the module is marked as needing static TLS";
}

INSTANTIATE_TEST_SUITE_P(Built_Plugins, Exported_Symbols,
                         // VST 2.4: older Linux hosts look the entry point up as "main", which JUCE's client
                         // defines as main_plugin under that assembler name.
                         ::testing::Values(Module_Case{"VST3", CORVANE_VST3_MODULE,
                                                       "GetPluginFactory ModuleEntry ModuleExit"},
                                           Module_Case{"VST2", CORVANE_VST2_MODULE, "VSTPluginMain main"}),
                         [](const auto& testCase) { return std::string(testCase.param.format); });
} // namespace
