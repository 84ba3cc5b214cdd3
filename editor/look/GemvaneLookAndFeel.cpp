/*
 * Draws the editor's controls over the stock JUCE look and supplies the text boxes of sliders and
 * combo boxes. Those boxes are MyLabel objects, each listening to the keys of the editor it opens,
 * so that keyPressed sees a key before the editor does. Return and Escape end in
 * CloseKeepingFocus, which closes the editor, tells the parent cell and, inside a table, gives it
 * the keyboard. StartTypedValue works the other way: a cell passes it a key, and it opens the box
 * with that key as the first character.
 */
#include "editor/look/GemvaneLookAndFeel.h"

GemvaneLookAndFeel::GemvaneLookAndFeel()
{
    setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(kRotaryColour));
    setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(kRotaryColour));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(kFocusColour));
    // Alpha zero makes the text editor's shadow invisible.
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0x00000000));
}

bool GemvaneLookAndFeel::IsInsideTable(const juce::Component& component)
{
    // The walk starts at the parent, so a table is not inside itself. Nested tables need no
    // special care: the nearest one ends the search.
    for (const juce::Component* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const GemvaneFocusFrameScope*>(c) != nullptr) return true;
    return false;
}

void GemvaneLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool highlighted, bool down)
{
    LookAndFeel_V4::drawButtonBackground(g, button, background, highlighted, down);
    // The argument true counts a focused child as well. The frame is drawn after the base look,
    // which would otherwise paint over it.
    if (IsInsideTable(button) && button.hasKeyboardFocus(true))
    {
        g.setColour(juce::Colour(kFocusColour));
        g.drawRect(0, 0, button.getWidth(), button.getHeight(), 1);
    }
}

void GemvaneLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool down, int buttonX,
                                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox(g, width, height, down, buttonX, buttonY, buttonW, buttonH, box);
    // An open text editor inside the box counts as focus too. The frame is left out while the box
    // is held down, and unlike the button's it does not depend on IsInsideTable.
    if (box.hasKeyboardFocus(true) && !down)
    {
        g.setColour(juce::Colour(kFocusColour));
        g.drawRect(0, 0, box.getWidth(), box.getHeight(), 1);
    }
}

juce::Label* GemvaneLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = new MyLabel("n", juce::String());
    label->setJustificationType(juce::Justification::centred);
    // In the bar styles the text lies over the bar itself, so the resting box has a clear ground
    // that lets the bar show, and the open editor a ground of 70 percent opacity that keeps typed
    // text readable.
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar ||
                     slider.getSliderStyle() == juce::Slider::LinearBarVertical;
    const juce::Colour text = slider.findColour(juce::Slider::textBoxTextColourId);
    const juce::Colour back = slider.findColour(juce::Slider::textBoxBackgroundColourId);
    const juce::Colour outline = slider.findColour(juce::Slider::textBoxOutlineColourId);
    label->setColour(juce::Label::textColourId, text);
    label->setColour(juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : back);
    label->setColour(juce::Label::outlineColourId, outline);
    // The TextEditor colours are set on the label because a JUCE label copies its own explicit
    // colours to the editor it creates.
    label->setColour(juce::TextEditor::textColourId, text);
    label->setColour(juce::TextEditor::backgroundColourId, back.withAlpha(bar ? 0.7f : 1.0f));
    label->setColour(juce::TextEditor::outlineColourId, outline);
    // The editor opened for typing takes these over the scheme's editing
    // colours (light text on a clear ground in the dark scheme): it shows as
    // the box does at rest.
    label->setColour(juce::Label::textWhenEditingColourId, text);
    label->setColour(juce::Label::backgroundWhenEditingColourId, back.withAlpha(bar ? 0.7f : 1.0f));
    return label;
}

juce::Label* GemvaneLookAndFeel::createComboBoxTextBox(juce::ComboBox&)
{
    return new MyLabel({}, {});
}

// What is needed of the editor and the cell is read before close() runs, because closing deletes
// the editor and the change it reports may delete the cell and this label with it. The SafePointer
// turns null in that case, and no member is touched after close().
template <typename Close>
void MyLabel::CloseKeepingFocus(juce::TextEditor& editor, Close close)
{
    const bool hadFocus = editor.hasKeyboardFocus(true);
    juce::Component::SafePointer<juce::Component> cell(getParentComponent());
    const bool inTable = cell != nullptr && GemvaneLookAndFeel::IsInsideTable(*cell);
    close();
    // Casting a null pointer gives null, so a deleted cell is not told. The call comes before the
    // focus tests, so a cell outside a table hears of the closing too.
    if (auto* listener = dynamic_cast<IGemvaneTextBoxClosedListener*>(cell.getComponent())) listener->OnTextBoxClosed();
    // The cell is tested again here because the listener's own work may have deleted it.
    if (!hadFocus || !inTable || cell == nullptr || !cell->isShowing() || !cell->getWantsKeyboardFocus()) return;
    // A box or a dialog the edit opened keeps the keyboard.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr) return;
    cell->grabKeyboardFocus();
}

void MyLabel::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Naming the base class makes the lambda run JUCE's handling; an unqualified call would come
    // back to this override without end.
    CloseKeepingFocus(editor, [&] { juce::Label::textEditorReturnKeyPressed(editor); });
}

void MyLabel::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    CloseKeepingFocus(editor, [&] { juce::Label::textEditorEscapeKeyPressed(editor); });
}

// Shift is not refused, since a plus sign or a capital letter may need it. With letters false, '7'
// is accepted and 'g' is not; with letters true, both are.
bool MyLabel::CanStartValue(const juce::KeyPress& key, bool letters)
{
    const juce::ModifierKeys mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()) return false;
    const juce::juce_wchar c = key.getTextCharacter();
    // Space and punctuation belong to the window (space plays): never the start of a value.
    if (juce::CharacterFunctions::isDigit(c) || c == '-' || c == '+' || c == '.') return true;
    return letters && juce::CharacterFunctions::isLetter(c);
}

bool MyLabel::StartTypedValue(juce::Component& cell, const juce::KeyPress& key, bool letters)
{
    if (!CanStartValue(key, letters)) return false;
    // Only direct children are searched, and the first label that can be edited is the box. A cell
    // without one leaves the key untaken.
    for (juce::Component* child : cell.getChildren())
    {
        auto* label = dynamic_cast<juce::Label*>(child);
        if (label == nullptr || !(label->isEditableOnSingleClick() || label->isEditableOnDoubleClick())) continue;
        label->showEditor();
        juce::TextEditor* editor = label->getCurrentTextEditor();
        // The editor opens with its whole text selected: the key replaces it.
        return editor != nullptr && editor->keyPressed(key);
    }
    return false;
}

juce::TextEditor* MyLabel::createEditorComponent()
{
    juce::TextEditor* editor = juce::Label::createEditorComponent();
    // JUCE asks a component's key listeners before the component itself, which is what lets this
    // label take keys ahead of the editor.
    if (editor != nullptr) editor->addKeyListener(this);
    return editor;
}

bool MyLabel::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    // Return and Escape close the editor now: JUCE's editor would post them
    // and handle every key already queued first (typed after the Return, they
    // went into the closing editor's text, or nowhere once it closed).
    juce::TextEditor* editor = getCurrentTextEditor();
    // With any modifier held, Return and Escape go past this block and stay with the editor.
    if (editor != nullptr && origin == editor && !key.getModifiers().isAnyModifierKeyDown())
    {
        if (key.getKeyCode() == juce::KeyPress::returnKey)
        {
            textEditorReturnKeyPressed(*editor);
            // Nothing may be read between the call and this return: the editor is deleted by now,
            // and the label may be too.
            return true;
        }
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
        {
            textEditorEscapeKeyPressed(*editor);
            return true;
        }
    }
    auto* cell = dynamic_cast<IGemvaneSliderCellKeys*>(getParentComponent());
    if (cell == nullptr) return false;
    // Only the key code is compared, so an arrow with Shift goes to the cell as well. False leaves
    // the key to the editor.
    if (key.getKeyCode() != juce::KeyPress::upKey && key.getKeyCode() != juce::KeyPress::downKey) return false;
    return cell->HandleCellKey(key);
}

void GemvaneLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                      juce::TextLayout& textLayout)
{
    const float corner = 4.0f;
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    // The line is two pixels wide and centred on the edge, so about one pixel of it falls inside.
    // The ground is then filled from one pixel in, which leaves that rim visible.
    g.drawRoundedRectangle(alert.getLocalBounds().toFloat(), corner, 2.0f);
    const juce::Rectangle<int> bounds = alert.getLocalBounds().reduced(1);
    g.reduceClipRegion(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), corner);

    int iconSpace = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The side margin is (80 - 52) / 2 = 14. As bounds starts at x 1, the icon runs from x 15
        // to 67, and its top is level with the text's at 30.
        const juce::Rectangle<float> icon(static_cast<float>(bounds.getX() + (kAlertIconColumn - kAlertIconSize) / 2),
                                          30.0f, static_cast<float>(kAlertIconSize),
                                          static_cast<float>(kAlertIconSize));
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        juce::Path shape;
        if (warning)
            shape.addTriangle(icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(),
                              icon.getBottom());
        else
            shape.addEllipse(icon);
        g.setColour(warning ? juce::Colour(0xffff2a00) : juce::Colour(0xff00b0b9));
        g.fillPath(warning ? shape.createPathWithRoundedCorners(5.0f) : shape);
        const char mark = warning ? '!' : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(kAlertIconSize * 0.6f, juce::Font::bold));
        // A triangle is widest at the bottom, so the warning's mark loses 52 * 0.2 = 10.4 from the
        // top of its area, which moves its centre down by about 5.
        g.drawText(juce::String::charToString(static_cast<juce::juce_wchar>(mark)),
                   icon.withTrimmedTop(warning ? kAlertIconSize * 0.2f : 0.0f).toNearestInt(),
                   juce::Justification::centred, false);
        iconSpace = kAlertIconColumn;
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // Without an icon iconSpace is 0 and the text gets the full width. The height leaves out the
    // button row.
    const juce::Rectangle<int> text(bounds.getX() + iconSpace, 30, bounds.getWidth() - iconSpace,
                                    bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw(g, text.toFloat());
}
