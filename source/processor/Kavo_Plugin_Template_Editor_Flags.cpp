// Kavo_Plugin_Template, editor flags: the message-thread listener that raises the editor's request flags from the
// parameter values.
//
// The parameter tree mirrors every parameter's value in a property; the value tree state copies the values across on
// the message thread, and a restore installs a new tree there too. Listening to the tree therefore sees every change,
// whoever made it (the editor, a preset, undo, automation, a restored project), on the message thread and whether or
// not the host is processing. The audio thread never writes these flags.

#include "processor/Kavo_Plugin_Template.h"

class Kavo_Plugin_Template::Editor_Flag_Listener : private juce::ValueTree::Listener
{
  public:
    explicit Editor_Flag_Listener(Kavo_Plugin_Template& owner) : processor(owner)
    {
        processor.valueTreeState.state.addListener(this);
    }

    ~Editor_Flag_Listener() override { processor.valueTreeState.state.removeListener(this); }

  private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
    {
        static const juce::Identifier paramType("PARAM"), idProperty("id"), valueProperty("value");
        if (property == valueProperty && tree.hasType(paramType))
            raiseFor(tree[idProperty].toString());
    }

    // A restored project replaces the whole tree: every picture may have changed.
    void valueTreeRedirected(juce::ValueTree&) override
    {
        for (const char* id : {ParamId::Preamp_Select, ParamId::Line_Mic, ParamId::Comp_Select, ParamId::Eq_Select})
            raiseFor(id);
    }

    // Nothing here asks the panels for model pictures: each fetches the group of the model it then shows, and
    // fetching the others would decode 20 to 26 MB per model nobody looks at.
    void raiseFor(const juce::String& id)
    {
        if (id == ParamId::Preamp_Select)
        {
            processor.preampModelChanged = true;
        }
        else if (id == ParamId::Line_Mic)
        {
            processor.lineMicChanged = true;
        }
        else if (id == ParamId::Comp_Select)
        {
            const auto style =
                processor.rawParameters[static_cast<size_t>(ParamId::indexOf(ParamId::Comp_Select))]->load() == 0.0f
                    ? 0
                    : 1;
            processor.compMeterImagesRequest[static_cast<size_t>(style)] = true;
            processor.compMeterLayoutRequest[static_cast<size_t>(style)] = true;
            processor.compModelChanged = true;
        }
        else if (id == ParamId::Eq_Select || id == ParamId::Eq_Enable)
        {
            processor.compModelChanged = true;
        }
    }

    Kavo_Plugin_Template& processor;
};

void Kavo_Plugin_Template::startEditorFlagListener()
{
    editorFlagListener.reset(new Editor_Flag_Listener(*this));
}

void Kavo_Plugin_Template::Editor_Flag_Listener_Deleter::operator()(Editor_Flag_Listener* listener) const noexcept
{
    delete listener;
}
