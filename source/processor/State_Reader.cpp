#include "processor/State_Reader.h"

#include "shared_constants/Bounded_Read.h"

#include <pugixml.hpp>

#include <cstring>
#include <vector>

namespace corvane
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

juce::String text(const pugi::char_t* value)
{
    return juce::String::fromUTF8(value, static_cast<int>(std::strlen(value)));
}

// Whether one pugixml element stays within the limits, its tag and attribute names being XML names.
bool withinLimits(const pugi::xml_node& node, const State_Limits& limits)
{
    if (!juce::XmlElement::isValidXmlName(text(node.name())))
        return false;
    int attributes = 0;
    for (const auto& attribute : node.attributes())
        if (++attributes > limits.maxAttributesPerElement ||
            !juce::XmlElement::isValidXmlName(text(attribute.name())) ||
            std::strlen(attribute.value()) > limits.maxAttributeBytes)
            return false;
    return true;
}

// The JUCE element for one pugixml element within the limits, or null when its tag is not a known name. JUCE pools
// every tag and names every attribute by an identifier, so only known names are handed to it: the element is made
// from our own identifier, and an attribute of any other name is left out.
std::unique_ptr<juce::XmlElement> makeElement(const pugi::xml_node& node, const Known_Names& names)
{
    const auto* tag = names.find(node.name());
    if (tag == nullptr)
        return nullptr;

    auto element = std::make_unique<juce::XmlElement>(*tag);
    for (const auto& attribute : node.attributes())
        if (const auto* name = names.find(attribute.name()))
            element->setAttribute(*name, text(attribute.value()));
    return element;
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml(const void* data, size_t size, const Known_Names& names,
                                               const State_Limits& limits)
{
    if (data == nullptr || size <= 8 || size > limits.maxBlobBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != stateMagic)
        return nullptr;

    const auto declared = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (declared == 0 || declared > 0x7FFFFFFF)
        return nullptr;
    // Like JUCE's reader: the declared length is cut to the bytes present, and the text ends at its first zero byte.
    const auto* xml = bytes + 8;
    const auto length = ::strnlen(xml, juce::jmin(declared, size - 8));
    if (!isValidUtf8(xml, length))
        return nullptr;

    // The document type is parsed only to be refused; pugixml never expands the entities it declares either way.
    const auto options =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute | pugi::parse_doctype;
    pugi::xml_document document;
    if (!document.load_buffer(xml, length, options, pugi::encoding_utf8))
        return nullptr;

    pugi::xml_node rootNode;
    for (const auto& node : document.children())
    {
        if (node.type() == pugi::node_doctype)
            return nullptr;
        if (node.type() == pugi::node_element)
        {
            if (rootNode)
                return nullptr;
            rootNode = node;
        }
    }
    if (!rootNode)
        return nullptr;

    if (!withinLimits(rootNode, limits))
        return nullptr;
    auto root = makeElement(rootNode, names);
    if (root == nullptr)
        return nullptr;

    // Depth first with a stack of our own: a hostile nesting is refused at the first level past the limit. An element
    // of an unknown tag is checked with everything below it and left out of the tree (element null).
    struct Pending
    {
        pugi::xml_node node;
        juce::XmlElement* element;
        int depth;
    };
    std::vector<Pending> pending{{rootNode, root.get(), 1}};
    int elements = 1;

    while (!pending.empty())
    {
        const auto current = pending.back();
        pending.pop_back();

        for (const auto& child : current.node.children())
        {
            if (child.type() == pugi::node_doctype)
                return nullptr;
            if (child.type() != pugi::node_element)
                continue;
            if (current.depth + 1 > limits.maxDepth || ++elements > limits.maxElements)
                return nullptr;

            if (!withinLimits(child, limits))
                return nullptr;
            juce::XmlElement* made = nullptr;
            if (current.element != nullptr)
                if (auto element = makeElement(child, names))
                {
                    made = element.release();
                    current.element->addChildElement(made);
                }
            pending.push_back({child, made, current.depth + 1});
        }
    }
    return root;
}
} // namespace corvane
