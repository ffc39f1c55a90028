#include "processor/Owned_State.h"

#include "processor/Parameters.h"
#include "processor/State_Reader.h"
#include "shared_constants/Shared_Constants.h"

#include <bitset>
#include <vector>

namespace corvane
{
namespace
{
// The largest owned state, written out, against what the reader accepts: our writer turns one byte into at most six
// ("&quot;"), every other part of the text is a few hundred bytes at most.
constexpr State_Limits readerLimits{};
constexpr size_t largestPropertyText = 6 * (4 * Max_Browser_Name_Bytes + 9 * Max_Browser_Number_Bytes);
static_assert(Max_Browser_Name_Bytes <= readerLimits.maxAttributeBytes);
static_assert(largestPropertyText + (ParamId::Tree_Parameter_Count + 1) * 512 < readerLimits.maxBlobBytes / 8);
static_assert(ParamId::Tree_Parameter_Count + 1 <= readerLimits.maxElements);
static_assert(Browser_Property_Count <= readerLimits.maxAttributesPerElement);

// The byte cap of a browser property, or 0 for an attribute the root does not own.
size_t propertyCap(const juce::String& name)
{
    for (const auto& property : Browser_Property_Table)
        if (property.id->toString() == name)
            return property.value == Browser_Value::Name ? Max_Browser_Name_Bytes : Max_Browser_Number_Bytes;
    return 0;
}
} // namespace

const Known_Names& stateNames()
{
    static const Known_Names names = []
    {
        std::vector<juce::String> all{ParamId::State_Type, State_Param_Tag, State_Param_Id, State_Param_Value};
        for (const auto& property : Browser_Property_Table)
            all.push_back(property.id->toString());
        return Known_Names::of(all);
    }();
    return names;
}

std::unique_ptr<juce::XmlElement> ownedStateXml(const juce::XmlElement& xml)
{
    auto owned = std::make_unique<juce::XmlElement>(xml.getTagName());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
    {
        // Compared as text and named by our own identifier: an identifier made of every name a project holds would
        // fill JUCE's pool.
        const auto& name = xml.getAttributeName(i);
        const auto& value = xml.getAttributeValue(i);
        // An overlong property is left out like an unknown one: the browser reads a missing property as its default.
        if (const auto cap = propertyCap(name); cap > 0 && value.getNumBytesAsUTF8() <= cap)
            if (const auto* known = stateNames().find(name.toStdString()))
                owned->setAttribute(*known, value);
    }

    // The parameter tree takes a parameter's value from the first child with its ID; later ones never counted.
    static const juce::Identifier idAttribute(State_Param_Id), valueAttribute(State_Param_Value);
    std::bitset<ParamId::Tree_Parameter_Count> seen;
    for (const auto* child : xml.getChildWithTagNameIterator(State_Param_Tag))
    {
        const auto id = child->getStringAttribute(idAttribute);
        const auto index = ParamId::indexOf(id.toStdString());
        if (index < 0 || seen[static_cast<size_t>(index)])
            continue;
        seen.set(static_cast<size_t>(index));

        auto* param = owned->createNewChildElement(State_Param_Tag);
        param->setAttribute(idAttribute, id);
        if (child->hasAttribute(valueAttribute.toString()))
            param->setAttribute(valueAttribute, child->getStringAttribute(valueAttribute));
    }
    return owned;
}
} // namespace corvane
