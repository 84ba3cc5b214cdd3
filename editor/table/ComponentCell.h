#pragma once
// One record of the parameter table's grid: the cell's position, the
// component shown in it (a weak reference: it reads as empty once the table
// box deletes the component), and what the cell edits: an object instance
// for the name column, a parameter value instance for the others. Every
// edit of a cell component reaches the document through SetValue (an undo
// step). Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/document/GemvaneDocumentModel.h"

class Gemvane_File_ObjectInstance;
class IGemvaneTableBase;

class ComponentCell : public KxComponentCell
{
public:
    ComponentCell() = default;
    ~ComponentCell() override = default;

    ComponentCell(const ComponentCell&) = delete;
    ComponentCell& operator=(const ComponentCell&) = delete;

    // Up and Down without Ctrl move the table's selection one row (wrapping);
    // handled when the table moved. Every other key, and every key with
    // Ctrl, is left to the enclosing components.
    bool HandleNavigationKey(const juce::KeyPress& key);

    juce::Component* GetComponent() const { return m_component.getComponent(); }
    void SetComponent(juce::Component* component) { m_component = component; }
    Gemvane_File_ObjectInstance* GetObjectInstance() const { return m_instance; }
    void SetObjectInstance(Gemvane_File_ObjectInstance* instance) { m_instance = instance; }

private:
    juce::Component::SafePointer<juce::Component> m_component;
    Gemvane_File_ObjectInstance* m_instance = nullptr;
};
