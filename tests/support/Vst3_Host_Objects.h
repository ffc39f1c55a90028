// The objects a VST3 host hands a plug-in besides streams: an application that makes messages, messages and their
// attribute lists, a block's parameter changes, and a connection proxy standing between a component and its controller,
// as hosts that run them apart put one. For the host harness and the in-process client tests; include the VST3
// interfaces first.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test::vst3
{
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")

// Integer attributes as given; a string attribute is written by `fillString`, which receives the host's buffer and its
// size in bytes, so that a test can fill it as a careless host does.
class Host_Attributes : public Steinberg::Vst::IAttributeList
{
  public:
    using Fill_String = std::function<bool(Steinberg::Vst::TChar* string, Steinberg::uint32 sizeInBytes)>;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override
    {
        ints[id] = value;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override
    {
        const auto found = ints.find(id);
        if (found == ints.end())
            return Steinberg::kResultFalse;
        value = found->second;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API setFloat(AttrID, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getFloat(AttrID, double&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setString(AttrID, const Steinberg::Vst::TChar*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                            Steinberg::uint32 sizeInBytes) override
    {
        const auto found = strings.find(id);
        return found != strings.end() && found->second(string, sizeInBytes) ? Steinberg::kResultTrue
                                                                            : Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API setBinary(AttrID, const void*, Steinberg::uint32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getBinary(AttrID, const void*&, Steinberg::uint32&) override
    {
        return Steinberg::kResultFalse;
    }

    std::map<std::string, Steinberg::int64> ints;
    std::map<std::string, Fill_String> strings;
};

// Made by the host application for a plug-in's sendMessage, or by a test; freed at its last release.
class Host_Message final : public Steinberg::Vst::IMessage
{
  public:
    static Host_Message* make() { return new Host_Message(); }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(interfaceId, Steinberg::FUnknown_iid) || iidEqual(interfaceId, Steinberg::Vst::IMessage_iid))
        {
            addRef();
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    Steinberg::FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID(Steinberg::FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return &attributes; }

    Host_Attributes attributes;

  private:
    Host_Message() = default;
    ~Host_Message() = default;

    std::string id;
    std::atomic<Steinberg::uint32> references{1};
};

// Makes messages for a plug-in's sendMessage; lives on the stack.
class Host_Application : public Steinberg::Vst::IHostApplication
{
  public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(interfaceId, Steinberg::FUnknown_iid) ||
            iidEqual(interfaceId, Steinberg::Vst::IHostApplication_iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        std::memset(name, 0, sizeof(Steinberg::Vst::String128));
        if (fillsName)
        {
            std::fill(name, name + 128, u'H');
            return Steinberg::kResultOk;
        }
        const char16_t text[] = u"corvane test host";
        std::memcpy(name, text, sizeof(text));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID classId, Steinberg::TUID interfaceId,
                                                 void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(classId, Steinberg::Vst::IMessage_iid) && iidEqual(interfaceId, Steinberg::Vst::IMessage_iid))
        {
            *object = static_cast<Steinberg::Vst::IMessage*>(Host_Message::make());
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    // Names itself in all 128 units of the buffer, without a terminator, as a careless host may.
    bool fillsName = false;
};

// Stands for `target` towards its peer: passes its messages on, and offers none of the target's interfaces. Lives on
// the stack; the plug-in's reference only guards its own calls.
class Connection_Proxy : public Steinberg::Vst::IConnectionPoint
{
  public:
    explicit Connection_Proxy(Steinberg::Vst::IConnectionPoint& forwardTo) : target(forwardTo) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(interfaceId, Steinberg::FUnknown_iid) ||
            iidEqual(interfaceId, Steinberg::Vst::IConnectionPoint_iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override { return target.notify(message); }

  private:
    Steinberg::Vst::IConnectionPoint& target;
};

// A block's parameter changes as a host sends automation with a block: points at sample offsets, each parameter's in
// one queue in the order given. Lives on the stack; the reference counts only guard the plug-in's calls.
class Block_Changes : public Steinberg::Vst::IParameterChanges
{
  public:
    struct Point
    {
        Steinberg::Vst::ParamID id;
        Steinberg::int32 offset;
        double value;
    };

    // One value for each of a set of parameters at the block's first sample.
    explicit Block_Changes(const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& points)
    {
        for (const auto& [id, value] : points)
            add({id, 0, value});
    }

    // Points at their offsets.
    static Block_Changes withOffsets(const std::vector<Point>& points)
    {
        Block_Changes changes({});
        for (const auto& point : points)
            changes.add(point);
        return changes;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(queues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32&) override
    {
        return nullptr;
    }

  private:
    void add(const Point& point)
    {
        const auto found =
            std::find_if(queues.begin(), queues.end(), [&](const Queue& queue) { return queue.id == point.id; });
        if (found != queues.end())
            found->points.push_back({point.offset, point.value});
        else
            queues.push_back({point.id, {{point.offset, point.value}}});
    }

    class Queue : public Steinberg::Vst::IParamValueQueue
    {
      public:
        Queue(Steinberg::Vst::ParamID parameter, std::vector<std::pair<Steinberg::int32, double>> pointsIn)
            : id(parameter), points(std::move(pointsIn))
        {
        }

        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& point) override
        {
            if (index < 0 || index >= getPointCount())
                return Steinberg::kResultFalse;
            sampleOffset = points[static_cast<size_t>(index)].first;
            point = points[static_cast<size_t>(index)].second;
            return Steinberg::kResultTrue;
        }
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }

        Steinberg::Vst::ParamID id;
        std::vector<std::pair<Steinberg::int32, double>> points;
    };

    std::vector<Queue> queues;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
} // namespace corvane_test::vst3
