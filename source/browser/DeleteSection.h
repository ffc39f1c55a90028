// The delete panel: asks to confirm the deletion of one user preset, deletes it and tells its listeners. A deletion
// that fails keeps the panel open with the failure shown and tells nobody. Artwork, layout, opening, closing and
// fades follow the save panel.
//
// Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Kavo_Plugin_Template;

class DeleteSection : public juce::Component, public juce::Button::Listener, public juce::Timer
{
  public:
    class Listener
    {
      public:
        virtual ~Listener() = default;
        // A preset file was deleted; `path` is its full path.
        virtual void presetDeleted(const juce::String& path) = 0;
    };

    static constexpr int fadeInMs = 130;
    static constexpr int fadeOutMs = 190;

    explicit DeleteSection(Kavo_Plugin_Template& processor);
    ~DeleteSection() override;

    void setFileToDelete(const juce::String& path);
    void loadImages();
    void setUpChildren();
    void bufferToImage();
    void animateShowState();
    void applyAnimationOption();

    // Deletes fileToDelete (a user preset file only). True when it is gone and the listeners were told; otherwise
    // the failure is shown and nobody is told.
    bool confirmDeletion();

    // juce::Component
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;

    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}
    void timerCallback() override;

    Kavo_Plugin_Template& processor;
    bool imagesLoaded = false;
    bool imageBufferingDone = false;
    // The panel is meant to be open; set by the main content before animateShowState.
    bool shown = false;
    // Set whenever the panel closes or is hidden; the main content reads and clears it.
    bool closedFlag = false;
    juce::String fileToDelete;
    std::unique_ptr<juce::ImageButton> cancelButton, confirmButton;
    // Told of every deletion, in the order added (juce::Array::add).
    juce::Array<Listener*> listeners;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::ImageComponent> panelImage;
    std::unique_ptr<juce::Label> backgroundLabel;
    // Shows why the last deletion failed; empty and hidden otherwise.
    std::unique_ptr<juce::Label> failureLabel;
    juce::ComponentAnimator animator;
    juce::Point<int> panelImageSize{30, 100}, confirmImageSize{30, 100}, cancelImageSize{30, 100};
    // The folder whose preset files may be deleted; the user preset folder unless a test says otherwise.
    juce::File deletableFolder;

  private:
    std::array<juce::Component*, 5> fadingChildren() const;
    void close();
    void showFailure(const juce::String& text);

    bool childrenSetUp = false;
};
