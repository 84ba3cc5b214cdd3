/*
 * Draws the embedded panel and funnels three triggers, becoming visible, a one-shot timer and the
 * button, into the processor's ShowEditorWindow. The panel's size is shared through the processor:
 * resized() stores it there and a change message reads it back. The constructor registers the
 * listeners and the destructor removes them, so the processor keeps no pointer to a deleted panel.
 */
#include "plugin/Gemvane_EditorComponent.h"

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "plugin/Gemvane_JuceFilter.h"

Gemvane_EditorComponent::Gemvane_EditorComponent(Gemvane_JuceFilter& processor)
    : juce::AudioProcessorEditor(processor), m_processor(processor)
{
    m_button.setButtonText("Show Editor!");
    addAndMakeVisible(m_button);
    m_button.addListener(this);
    setSize(kWidth, kHeight);
    m_processor.addChangeListener(this);
    if (!m_processor.GetWindow())
        m_processor.CreateEngine();

    if (KxContext* context = m_processor.GetAppContext())
        if (KxFileSystem* files = context->GetFileSystem())
        {
            int32_t size = 0;
            if (unsigned char* png = files->ReadFile(kLogoPath, &size, false))
            {
                m_logo = juce::ImageFileFormat::loadFrom(png, static_cast<size_t>(size));
                // The decoded image holds its own pixels, so the file bytes are released here even
                // when decoding failed.
                KxFree(png);
            }
        }
    startTimer(kShowDelayMs);
}

Gemvane_EditorComponent::~Gemvane_EditorComponent()
{
    m_processor.removeChangeListener(this);
    m_button.removeListener(this);
}

void Gemvane_EditorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kFill));
    if (m_logo.isValid())
        g.drawImage(m_logo, 12, 12, 65, 65, 0, 0, m_logo.getWidth(), m_logo.getHeight());
}

void Gemvane_EditorComponent::resized()
{
    m_button.setBounds(104, 32, 200, 32);
    // The host's rectangle query falls back to these values while no panel exists.
    m_processor.editorWidth = getWidth();
    m_processor.editorHeight = getHeight();
}

void Gemvane_EditorComponent::setVisible(bool shouldBeVisible)
{
    juce::AudioProcessorEditor::setVisible(shouldBeVisible);
    if (shouldBeVisible)
        m_processor.ShowEditorWindow();
}

void Gemvane_EditorComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // At an unchanged size JUCE does not call resized(), so this cannot loop.
    setSize(m_processor.editorWidth, m_processor.editorHeight);
}

void Gemvane_EditorComponent::timerCallback()
{
    // JUCE timers repeat; without this the window would come forward every 1000 ms.
    stopTimer();
    m_processor.ShowEditorWindow();
}

void Gemvane_EditorComponent::buttonClicked(juce::Button* button)
{
    if (button == &m_button)
        m_processor.ShowEditorWindow();
}
