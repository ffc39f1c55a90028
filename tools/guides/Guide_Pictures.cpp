// Draws the user guides' pictures of the editor from the plug-in's own components, the way a host shows them: the
// whole strip, each section in each of its models, the Analog Flavor pop-up, the preset bar, the browser with a list
// open, the lock, save and delete panels and the options menu. Each picture goes into the output folder as a JPEG;
// pictures.json lists them with their pixel sizes and the places of the controls that the guide numbers (keys are
// parameter IDs or "group:name" for controls without a parameter), in the order the guide numbers them.
//
//     corvane_guide_pictures <output folder>
//
// Runs under Xvfb (a 1920 x 1080 screen shows the editor at its design size) with HOME pointing at a folder of its
// own, so the factory presets it installs and the preset it saves never reach a real user's files.
#include "browser/BrowserComponent.h"
#include "browser/Browser_Lock.h"
#include "browser/DeleteSection.h"
#include "browser/PatchBrowser.h"
#include "browser/SaveSection.h"
#include "controls/Image_Buttons.h"
#include "controls/Image_Knobs.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Stepped_Knobs.h"
#include "editor/Kavo_Plugin_Template_Editor.h"
#include "editor/Menu_Section.h"
#include "panels/AF_Anime.h"
#include "panels/Knob1_Pre.h"
#include "panels/Knob2_Comp.h"
#include "panels/Knob3_EQ.h"
#include "panels/Knob4_Mas.h"
#include "panels/KnobMaster.h"
#include "presets/Content_Installer.h"
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"
#include "support/Test_Helpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <vector>

void installXErrorHandler();

namespace
{
// Pictures are drawn at one and a half times the design size: sharp on paper at the width the guide prints them.
constexpr float Picture_Scale = 1.5f;
constexpr float Jpeg_Quality = 0.9f;

struct Callout
{
    juce::String key;
    const juce::Component* control;
};

// The plug-in build has no modal loops: the message loop is run one message at a time, as the editor tests run it.
using corvane_test::runMessagesUntil;

void pump(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    runMessagesUntil([end] { return std::chrono::steady_clock::now() >= end; }, span + std::chrono::seconds(1));
}

void setParameter(Kavo_Plugin_Template& processor, const char* id, float plainValue)
{
    auto* p = processor.valueTreeState.getParameter(id);
    if (p == nullptr)
        throw std::runtime_error(std::string("no parameter ") + id);
    p->setValueNotifyingHost(p->convertTo0to1(plainValue));
}

class Renderer
{
  public:
    explicit Renderer(const juce::File& out) : folder(out)
    {
        // The editor's defaults, animations off so that every panel stands still the moment it opens, and no update
        // check: nothing here may reach the network.
        corvane::sliderWeight = 1.0;
        corvane::meterScale = 0.0f;
        corvane::materialClick = false;
        corvane::animeOnOff = true;
        corvane::step1OnOff = false;
        corvane::step2OnOff = false;
        corvane::updateCheckOnOff = false;
        corvane::updateCheckPending = true;
        corvane::updateResultPending = true;
        corvane::updateAvailable = false;
        if (!corvane::installFactoryPresets())
            throw std::runtime_error("the factory presets could not be installed");

        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<Kavo_Plugin_Template>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        editor = std::make_unique<Kavo_Plugin_Template_Editor>(*processor);
        corvane::updateCheckOnOff = false;
        editor->addToDesktop(0);
        editor->setVisible(true);
        if (!runMessagesUntil([this] { return editor->scaleState().timerFired; }, std::chrono::seconds(10)))
            throw std::runtime_error("the editor's start-up timer never fired");
        browser = dynamic_cast<BrowserComponent*>(&editor->mainContent());
        if (browser == nullptr)
            throw std::runtime_error("the editor's main content is not the browser");
        strip = browser->knobMaster.get();
        settle();
    }

    ~Renderer()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    void renderAll()
    {
        auto& km = *strip;
        const auto whole = editor->getLocalBounds();

        write("strip", whole,
              {{"section:preamp", km.preampPanel.get()},
               {"section:comp", km.compPanel.get()},
               {"section:eq", km.eqPanel.get()},
               {"section:master", km.masterSectionPanel.get()},
               {"bar:name", browser->browseButton.get()},
               {"bar:options", km.optionsButtons[0].get()}});

        write("preset_bar", barArea(),
              {{"bar:previous", km.previousButton.get()},
               {"bar:next", km.nextButton.get()},
               {"bar:name", browser->browseButton.get()},
               {"bar:undo", km.undoButton.get()},
               {"bar:redo", km.redoButton.get()},
               {"bar:a", km.slotAButton.get()},
               {"bar:b", km.slotBButton.get()},
               {"bar:copy", km.copyButton.get()},
               {"bar:save", km.savePanelButton.get()},
               {"bar:options", km.optionsButtons[0].get()}});

        for (const auto& [model, name] : {std::pair{0, "preamp_84"}, {1, "preamp_31"}, {2, "preamp_mod"}})
        {
            setParameter(*processor, ParamId::Preamp_Select, (float)model);
            settle();
            auto& p = *km.preampPanel;
            const std::vector<Callout> callouts{{ParamId::Preamp_Select, p.preampSelectButton.get()},
                                                {ParamId::Line_Mic, p.lineMicButton.get()},
                                                {ParamId::Trim, p.trimKnob.get()},
                                                {ParamId::Preamp, p.preampKnob.get()},
                                                {ParamId::Preamp_Enable, p.preampEnableButton.get()}};
            write(name, areaOf(p), model == 0 ? callouts : std::vector<Callout>{});
        }
        setParameter(*processor, ParamId::Preamp_Select, 0.0f);

        for (const auto& [model, name] : {std::pair{0, "comp_25"}, {1, "comp_32"}})
        {
            setParameter(*processor, ParamId::Comp_Select, (float)model);
            settle();
            auto& c = *km.compPanel;
            write(name, areaOf(c),
                  {{ParamId::Comp_Select, c.compSelectButton.get()},
                   {ParamId::Threshold, c.thresholdKnob.get()},
                   {ParamId::Ratio, c.ratioKnob.get()},
                   {ParamId::Recovery, c.recoveryKnob.get()},
                   {ParamId::Gain_Makeup, c.makeupKnob.get()},
                   {ParamId::Comp_Mix, c.mixKnob.get()},
                   {ParamId::Nuance_Slam, c.slamButton.get()},
                   {ParamId::Comp_Enable, c.compEnableButton.get()},
                   {"meter:reduction", c.meterFrame.get()}});
        }
        setParameter(*processor, ParamId::Comp_Select, 0.0f);

        for (const auto& [model, name] : {std::pair{0, "eq_84"}, {1, "eq_31"}, {2, "eq_mod"}})
        {
            setParameter(*processor, ParamId::Eq_Select, (float)model);
            settle();
            auto& e = *km.eqPanel;
            write(name, areaOf(e),
                  {{ParamId::Eq_Select, e.eqSelectButton.get()},
                   {ParamId::Hi_Freq, e.hiFreqKnob.get()},
                   {ParamId::Hi_Gain, e.hiGainKnob.get()},
                   {ParamId::Mid_Freq, e.midFreqKnob.get()},
                   {ParamId::Mid_Gain, e.midGainKnob.get()},
                   {ParamId::Mid_HiQ, e.midHiQButton.get()},
                   {ParamId::Low_Freq, e.lowFreqKnob.get()},
                   {ParamId::Low_Gain, e.lowGainKnob.get()},
                   {ParamId::High_Pass, e.highPassKnob.get()},
                   {ParamId::Low_Pass, e.lowPassKnob.get()},
                   {ParamId::Eq_Enable, e.eqEnableButton.get()}});
        }
        setParameter(*processor, ParamId::Eq_Select, 0.0f);
        settle();

        {
            auto& m = *km.masterSectionPanel;
            write("master", areaOf(m),
                  {{ParamId::Routing, m.routingButton.get()},
                   {ParamId::OverSampling, m.overSamplingButton.get()},
                   {ParamId::Analog_Flavor, km.flavorButton.get()},
                   {ParamId::Condition, m.conditionKnob.get()},
                   {ParamId::MasterGain, m.masterGainKnob.get()},
                   {ParamId::Power, m.powerButton.get()}});
        }

        renderFlavorPopup();
        renderBrowserAndPanels();
        renderOptionsMenu();
    }

    juce::var manifest() const
    {
        auto* root = new juce::DynamicObject();
        root->setProperty("scale", Picture_Scale);
        root->setProperty("pictures", pictures);
        return juce::var(root);
    }

  private:
    void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
        {
            editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
            browser->serviceNow();
            pump(std::chrono::milliseconds(40));
        }
    }

    juce::Rectangle<int> areaOf(const juce::Component& c) const
    {
        return editor->getLocalArea(c.getParentComponent(), c.getBounds());
    }

    juce::Rectangle<int> barArea() const
    {
        auto& km = *strip;
        juce::Rectangle<int> area = areaOf(*browser->browseButton);
        for (const juce::Component* c :
             {(juce::Component*)km.previousButton.get(), (juce::Component*)km.nextButton.get(),
              (juce::Component*)km.undoRedoPlate.get(), (juce::Component*)km.abPlate.get(),
              (juce::Component*)km.copySaveImage.get(), (juce::Component*)km.optionsPlate.get(),
              (juce::Component*)km.presetPlate.get()})
            if (c != nullptr && c->isVisible() && !c->getBounds().isEmpty())
                area = area.getUnion(areaOf(*c));
        // Room above the buttons for their numbers.
        return area.withTop(area.getY() - 22).expanded(12, 8).getIntersection(editor->getLocalBounds());
    }

    // The lock panel's plate: the column that the list's background draws beside the list while the panel is open
    // (its pixels from 712 across and 24 down, to 20 from the right and 24 from the bottom), with the toggles on it.
    juce::Rectangle<int> lockPlateArea() const
    {
        const auto& background = *browser->factoryListA->backgroundImage;
        const auto image = background.getImage();
        if (image.isNull())
            throw std::runtime_error("the list has no background picture");
        const auto area = areaOf(background).toFloat();
        const float fx = area.getWidth() / (float)image.getWidth(), fy = area.getHeight() / (float)image.getHeight();
        auto plate =
            juce::Rectangle<float>(area.getX() + 712.0f * fx, area.getY() + 24.0f * fy,
                                   ((float)image.getWidth() - 732.0f) * fx, ((float)image.getHeight() - 48.0f) * fy)
                .getSmallestIntegerContainer();
        for (int row = 0; row < Browser_Lock::lockRowCount; ++row)
            plate = plate.getUnion(areaOf(browser->lockPanel->lockButton(row)));
        return plate.expanded(10);
    }

    // A dialog's plate with some of the dimmed editor around it.
    juce::Rectangle<int> dialogArea(const juce::Component& plate) const
    {
        return areaOf(plate).expanded(40, 28).getIntersection(editor->getLocalBounds());
    }

    void click(juce::Component& target)
    {
        const auto p = editor->getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        auto* peer = editor->getPeer();
        if (peer == nullptr)
            throw std::runtime_error("the editor is not on the desktop");
        juce::Desktop::setMousePosition(editor->localPointToGlobal(p).roundToInt());
        for (const auto mods :
             {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys()})
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   eventTime += 1000);
        settle();
    }

    // Moves the pointer off every control, so no picture shows a hover highlight.
    void parkPointer()
    {
        const juce::Point<float> corner(2.0f, (float)editor->getHeight() - 2.0f);
        juce::Desktop::setMousePosition(editor->localPointToGlobal(corner).roundToInt());
        if (auto* peer = editor->getPeer())
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, corner, {},
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   eventTime += 1000);
        settle();
    }

    void renderFlavorPopup()
    {
        auto& km = *strip;
        auto& flavor = *km.flavorSelector;
        // The strip follows the parameter at its next paint, which must come before the pop-up opens.
        setParameter(*processor, ParamId::Analog_Flavor, 3.0f);
        settle();
        // The pop-up's plates fly to their places only with animations on; it opens from its button, as a user
        // opens it.
        corvane::animeOnOff = false;
        click(*km.flavorButton->button);
        runMessagesUntil([&flavor] { return !flavor.animator.isAnimating(); }, std::chrono::seconds(3));
        settle();
        if (!flavor.isShowing())
            throw std::runtime_error("the Analog Flavor pop-up did not open");
        auto area = areaOf(*flavor.backdrop);
        for (const auto& choice : flavor.choiceImages)
            area = area.getUnion(areaOf(*choice));
        write("flavor_popup", area.expanded(16).getIntersection(editor->getLocalBounds()), {});
        click(*km.flavorButton->button);
        runMessagesUntil([&flavor] { return !flavor.animator.isAnimating() && !flavor.isVisible(); },
                         std::chrono::seconds(3));
        corvane::animeOnOff = true;
        setParameter(*processor, ParamId::Analog_Flavor, 0.0f);
        settle();
    }

    void renderBrowserAndPanels()
    {
        auto& b = *browser;
        auto& km = *strip;
        // The pointer stays where it clicked: the lists close when it wanders off them.
        click(*b.browseButton);
        runMessagesUntil([&b] { return !b.listAnimator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        // The pane alone, with the toggle of the lock panel beside it: the whole editor would print the list's names
        // too small to read.
        auto pane = areaOf(*b.factoryListA->backgroundImage);
        for (const juce::Component* c :
             {(juce::Component*)b.factoryTabButton.get(), (juce::Component*)b.lockToggle.get(),
              (juce::Component*)b.paneSaveButton.get(), (juce::Component*)b.exportButton.get()})
            pane = pane.getUnion(areaOf(*c));
        write("browser", pane.expanded(12).getIntersection(editor->getLocalBounds()),
              {{"browser:factory", b.factoryListA->patchList.get()},
               {"browser:factoryTab", b.factoryTabButton.get()},
               {"browser:userTab", b.userTabButton.get()},
               {"browser:save", b.paneSaveButton.get()},
               {"browser:delete", b.paneDeleteButton.get()},
               {"browser:import", b.loadFileButton.get()},
               {"browser:export", b.exportButton.get()},
               {"browser:search", b.factoryListA->searchEditor.get()},
               {"browser:lock", b.lockToggle.get()}});

        click(*b.lockToggle->button);
        settle();
        if (!b.lockPanel->isVisible())
            throw std::runtime_error("the lock panel did not open");
        write("lock_panel", lockPlateArea().getIntersection(editor->getLocalBounds()), {});
        click(*b.lockToggle->button);
        settle();

        click(*km.savePanelButton);
        runMessagesUntil([&b] { return !b.savePanel->animator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        if (!b.savePanel->isVisible())
            throw std::runtime_error("the save panel did not open");
        write("save_panel", dialogArea(*b.savePanel->panelImage), {});
        click(*km.savePanelButton);
        runMessagesUntil([&b] { return !b.savePanel->isVisible(); }, std::chrono::seconds(5));
        settle();

        // The delete panel asks about a user preset; one is made from a factory preset for the picture.
        const auto user = corvane::getUserPresetFolder();
        user.createDirectory();
        const auto preset = user.getChildFile("My Lead Vocal." + corvane::Preset_Extension);
        corvane::getFactoryPresetFolder().getChildFile("Vocal Natural." + corvane::Preset_Extension).copyFileTo(preset);
        auto& d = *b.deletePanel;
        d.loadImages();
        d.startTimer(30);
        d.setFileToDelete(preset.getFullPathName());
        d.setVisible(true);
        processor->panelOpen = true;
        d.shown = true;
        d.animateShowState();
        runMessagesUntil([&d] { return !d.animator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        write("delete_panel", dialogArea(*d.panelImage), {});
        d.shown = false;
        d.animateShowState();
        runMessagesUntil([&d] { return !d.isVisible(); }, std::chrono::seconds(5));
        settle();
    }

    void renderOptionsMenu()
    {
        auto& b = *browser;
        auto& km = *strip;
        click(*km.optionsButtons[0]);
        auto& menu = *b.optionsMenu;
        // The menu as a new user first sees it, as the guide describes it: every option at its default. The update
        // check is marked done first, so that switching it on here cannot start one.
        corvane::updateCheckPending = false;
        corvane::updateResultPending = false;
        corvane::updateCheckOnOff = true;
        corvane::animeOnOff = false;
        corvane::sliderWeight = 1.0;
        corvane::meterScale = 0.0f;
        corvane::materialClick = false;
        corvane::step1OnOff = false;
        corvane::step2OnOff = false;
        // The menu shows the options as they were when it was laid out.
        menu.layoutMenu();
        runMessagesUntil([&menu] { return menu.isVisible() && !menu.animator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        if (!menu.isVisible())
            throw std::runtime_error("the options menu did not open");
        parkPointer();
        // The about panel and the options under it; the dimmed editor around them says nothing more.
        write("options_menu", areaOf(*menu.backgroundImage).expanded(16).getIntersection(editor->getLocalBounds()),
              {{"menu:guide", menu.guideButton.get()},
               {"menu:web", menu.webLink.get()},
               {"menu:updateSwitch", menu.updateSwitch.get()},
               {"menu:checkNow", menu.checkNowButton.get()},
               {"menu:version", menu.versionLabel.get()},
               {"menu:weight", menu.weightKnob.get()},
               {"menu:step1", menu.step1Toggle.get()},
               {"menu:step2", menu.step2Toggle.get()},
               {"menu:material", menu.materialToggle.get()},
               {"menu:animation", menu.animeToggle.get()},
               {ParamId::Analog_Noise, menu.noiseSelector.get()},
               {"menu:reset", menu.resetButton.get()}});
    }

    // Draws `area` of the editor (editor coordinates) into name.jpg and records the callouts that lie in it.
    void write(const juce::String& name, juce::Rectangle<int> area, const std::vector<Callout>& callouts)
    {
        if (area.isEmpty())
            throw std::runtime_error(("picture " + name + " has an empty area").toStdString());
        const auto picture = editor->createComponentSnapshot(area, true, Picture_Scale);
        const auto file = folder.getChildFile(name + ".jpg");
        file.deleteFile();
        {
            juce::FileOutputStream out(file);
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality(Jpeg_Quality);
            if (!out.openedOk() || !jpeg.writeImageToStream(picture, out))
                throw std::runtime_error(("cannot write " + file.getFullPathName()).toStdString());
        }

        juce::Array<juce::var> marks;
        for (const auto& c : callouts)
        {
            if (c.control == nullptr || !c.control->isShowing())
                throw std::runtime_error(("picture " + name + ": " + c.key + " is not showing").toStdString());
            const auto bounds = areaOf(*c.control).toFloat();
            if (!area.toFloat().intersects(bounds))
                throw std::runtime_error(("picture " + name + ": " + c.key + " lies outside it").toStdString());
            const auto local = (bounds - area.getPosition().toFloat()) * Picture_Scale;
            auto* mark = new juce::DynamicObject();
            mark->setProperty("key", c.key);
            mark->setProperty("x", juce::roundToInt(local.getX()));
            mark->setProperty("y", juce::roundToInt(local.getY()));
            mark->setProperty("w", juce::roundToInt(local.getWidth()));
            mark->setProperty("h", juce::roundToInt(local.getHeight()));
            marks.add(juce::var(mark));
        }

        auto* entry = new juce::DynamicObject();
        entry->setProperty("name", name);
        entry->setProperty("file", file.getFileName());
        entry->setProperty("width", picture.getWidth());
        entry->setProperty("height", picture.getHeight());
        entry->setProperty("callouts", marks);
        pictures.add(juce::var(entry));
    }

    juce::File folder;
    std::unique_ptr<Kavo_Plugin_Template> processor;
    std::unique_ptr<Kavo_Plugin_Template_Editor> editor;
    BrowserComponent* browser = nullptr;
    KnobMaster* strip = nullptr;
    juce::Array<juce::var> pictures;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: corvane_guide_pictures <output folder>\n";
        return 2;
    }
    installXErrorHandler();

    char pattern[] = "/tmp/corvane_guide_pictures_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        try
        {
            const auto out = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
            if (!out.createDirectory())
                throw std::runtime_error("cannot create the output folder");
            auto renderer = std::make_unique<Renderer>(out);
            renderer->renderAll();
            const auto manifest = juce::JSON::toString(renderer->manifest());
            renderer.reset();
            if (!out.getChildFile("pictures.json").replaceWithText(manifest + "\n"))
                throw std::runtime_error("cannot write pictures.json");
        }
        catch (const std::exception& e)
        {
            std::cerr << "corvane_guide_pictures: " << e.what() << "\n";
            result = 1;
        }
    }
    juce::File(home).deleteRecursively();
    return result;
}
