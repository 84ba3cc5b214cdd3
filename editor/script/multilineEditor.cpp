/*
 * Edits one parameter's text in a dialog on behalf of a cell, and can fill the box with a preset
 * pattern. The text starts as the cell's opening text and goes back through ApplyEditedText: OK
 * sends what the box holds, Cancel and Escape send the opening text again. Patterns are checked at
 * two points: a preset before it enters the box and, for the patterns parameter, the text on OK
 * before it reaches the cell. Presets and random bars share the generator m_random.
 */
#include "editor/script/multilineEditor.h"

#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "composer/patterns/NPattern.h"
#include "editor/cells/ParameterCell_MultiLineTextEditor.h"
#include "editor/script/GemvanePatternPresets.h"

namespace gemvane_multiline_editor
{
// Form feed is not in the set, unlike in C's isspace, so one outside the angle brackets makes the
// text unacceptable.
bool IsPatternSpace(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r';
}

bool ParsesAsPattern(const juce::String& text)
{
    NPattern pattern;
    return pattern.Parse(text.toRawUTF8());
}
}  // namespace gemvane_multiline_editor

// Returns without waiting for the box to be dismissed; callers then return false and leave the
// editor's text as it was.
void GemvaneShowInvalidPatternAlert()
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, "Invalid value",
                                           "The pattern value is invalid, and cannot be set!");
}

multilineEditor::multilineEditor(ParameterCell_MultiLineTextEditor* cell) : m_cell(cell)
{
    m_random.SetSeed(0);
    m_opening = cell != nullptr ? cell->GetOpeningText() : juce::String();
    m_text.setMultiLine(true, true);
    m_text.setReturnKeyStartsNewLine(true);
    m_text.setReadOnly(false);
    m_text.setScrollbarsShown(true);
    m_text.setCaretVisible(true);
    m_text.setPopupMenuEnabled(true);
    m_text.setText(m_opening, false);
    m_text.setExplicitFocusOrder(1);
    // The text box opens with the focus and would keep Escape for itself:
    // Escape leaves the dialog as Cancel does, as in every other dialog.
    m_text.onEscapeKey = [this] { buttonClicked(&m_cancel); };
    m_ok.setExplicitFocusOrder(4);
    m_cancel.setExplicitFocusOrder(5);
    m_presets.setExplicitFocusOrder(4);
    addAndMakeVisible(m_text);
    for (juce::TextButton* button : {&m_ok, &m_cancel, &m_presets})
    {
        addAndMakeVisible(button);
        button->addListener(this);
    }
    const Gemvane_File_ParameterInstance* value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
    // The button depends on the kind in the parameter's table row, whereas ChecksPatterns() goes
    // by the parameter's id.
    m_presets.setVisible(value != nullptr && value->GetRow() != nullptr && value->GetRow()->kind == kZnKindPatterns);
    setSize(kWidth, kHeight);
}

multilineEditor::~multilineEditor() = default;

void multilineEditor::resized()
{
    m_text.setBounds(11, 41, 582, 544);
    m_ok.setBounds(403, 8, 88, 24);
    m_cancel.setBounds(499, 8, 88, 24);
    m_presets.setBounds(16, 8, 88, 24);
}

void multilineEditor::MakeEqualBar(juce::String& out, int notes, int length)
{
    out = juce::String(GemvaneRandomEqualBar(m_random, notes, length));
}

// Notes times length is 240 in all four equal bars: 4 x 60, 8 x 30, 16 x 15 and 12 x 20.
void multilineEditor::MakeRandomBarCrotchets(juce::String& out) { MakeEqualBar(out, 4, 60); }
void multilineEditor::MakeRandomBarQuavers(juce::String& out) { MakeEqualBar(out, 8, 30); }
void multilineEditor::MakeRandomBarSemiquavers(juce::String& out) { MakeEqualBar(out, 16, 15); }
void multilineEditor::MakeRandomBarTriplets(juce::String& out) { MakeEqualBar(out, 12, 20); }
void multilineEditor::MakeRandomBarSyncopated(juce::String& out) { out = juce::String(GemvaneRandomSyncopatedBar(m_random)); }

juce::PopupMenu multilineEditor::BuildPresetMenu()
{
    juce::PopupMenu menu;
    // Ids must not include 0, which the menu reports when it is dismissed without a choice.
    for (int id = kFirstPreset; id <= kLastPreset; ++id)
        menu.addItem(id, kGemvanePatternPresetTexts[id - kFirstPreset], true, false);
    return menu;
}

juce::String multilineEditor::MakePreset(int id)
{
    return juce::String(GemvanePatternPreset(id - kFirstPreset, m_random));
}

// Replaces the whole text, but only with a preset that parses; on failure the box keeps what it
// had. An empty preset is refused without an alert. The cell sees nothing until OK.
bool multilineEditor::ApplyPreset(int id)
{
    const juce::String text = MakePreset(id);
    if (text.isEmpty()) return false;
    if (!gemvane_multiline_editor::ParsesAsPattern(text))
    {
        GemvaneShowInvalidPatternAlert();
        return false;
    }
    m_text.setText(text, false);
    return true;
}

// Allows white space around one stretch running from the first '<' to the last '>', then lets the
// parser decide. In " <a> b" first is 1 and last is 3, and the 'b' after it fails the text before
// any parsing. Empty or blank text fails too.
bool multilineEditor::IsAcceptablePatternText(const juce::String& text)
{
    using namespace gemvane_multiline_editor;
    int first = 0;
    const int length = text.length();
    while (first < length && IsPatternSpace(text[first])) ++first;
    if (first >= length || text[first] != '<') return false;
    const int last = text.lastIndexOfChar('>');
    // With no '>' last is -1, so that case ends here.
    if (last < first) return false;
    for (int i = last + 1; i < length; ++i)
        if (!IsPatternSpace(text[i])) return false;
    return ParsesAsPattern(text.substring(first));
}

bool multilineEditor::ChecksPatterns() const
{
    const Gemvane_File_ParameterInstance* value = m_cell != nullptr ? m_cell->GetParameterInstance() : nullptr;
    return value != nullptr && value->GetParameter() != nullptr && value->GetParameter()->GetId() == kPatternsParameterId;
}

// Each failure returns before CloseDialog(), so the dialog stays open with the user's text.
// Without a cell the dialog just closes.
bool multilineEditor::Accept()
{
    const juce::String text = m_text.getText();
    if (ChecksPatterns() && !IsAcceptablePatternText(text))
    {
        GemvaneShowInvalidPatternAlert();
        return false;
    }
    if (m_cell != nullptr && !m_cell->ApplyEditedText(text)) return false;
    CloseDialog();
    return true;
}

void multilineEditor::CloseDialog()
{
    // Climbs to the enclosing dialog, however deep the editor sits in it. Nothing happens if there
    // is none or another component is the current modal one. OK and Cancel both end with 1, so
    // that result does not tell them apart.
    juce::Component* dialog = getParentComponent();
    while (dialog != nullptr && dynamic_cast<juce::DialogWindow*>(dialog) == nullptr) dialog = dialog->getParentComponent();
    if (dialog != nullptr && dialog == juce::Component::getCurrentlyModalComponent()) dialog->exitModalState(1);
}

void multilineEditor::buttonClicked(juce::Button* button)
{
    if (button == &m_ok)
        Accept();
    else if (button == &m_cancel)
    {
        // The result is ignored, so Cancel closes the dialog even if the cell refuses the text.
        if (m_cell != nullptr) m_cell->ApplyEditedText(m_opening);
        CloseDialog();
    }
    else if (button == &m_presets)
    {
        // The choice arrives later, when the editor may already be deleted; the safe pointer is
        // null by then.
        juce::Component::SafePointer<multilineEditor> self(this);
        BuildPresetMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&m_presets),
                                        [self](int result) {
                                            if (self != nullptr && result != 0) self->ApplyPreset(result);
                                        });
    }
}
