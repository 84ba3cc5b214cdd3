/*
 * Shows a parameter's text as a button caption and carries edits between the stored value and a
 * modal editor. Kind sorts the parameter into script, pattern or plain text, and that choice
 * steers the title, the opening text, the editor class and the checks on the way back. clicked
 * opens the editor with a pointer to this cell, and ApplyEditedText is the one place here that
 * writes the value. Painting uses only the caption, so whatever changes the text must also set the
 * caption.
 */
#include "editor/cells/ParameterCell_MultiLineTextEditor.h"

#include "composer/document/Gemvane_File.h"
#include "composer/patterns/NPattern.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/cells/GemvaneCellAlerts.h"
#include "editor/cells/GemvaneScriptTemplates.h"
#include "editor/script/multilineEditor.h"
#include "editor/script/scriptEditor.h"
#include "editor/window/Gemvane_Window.h"

namespace gemvane_multiline_cell
{
// Maps null to an empty string and decodes explicitly as UTF-8, because juce::String's plain char
// constructor expects ASCII.
juce::String FromUtf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}
}  // namespace gemvane_multiline_cell

ParameterCell_MultiLineTextEditor::ParameterCell_MultiLineTextEditor(ComponentCell* cell)
    : juce::Button("ButtonName"), m_cell(cell), m_value(cell != nullptr ? cell->GetParameterInstance() : nullptr)
{
    // Only the caption is shortened; StoredText reads the whole text from the cell again whenever
    // it is needed.
    setButtonText(StoredText().substring(0, kGemvaneCellPreviewMaxChars));
}

void ParameterCell_MultiLineTextEditor::SetCell(ComponentCell* cell)
{
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
    Refresh(false);
}

void ParameterCell_MultiLineTextEditor::Refresh(bool)
{
    // Repaints when the text differs.
    setButtonText(StoredText().substring(0, kGemvaneCellPreviewMaxChars));
}

// Changes the caption only: nothing is stored, and the next Refresh puts the stored text back.
void ParameterCell_MultiLineTextEditor::ShowText(const juce::String& text)
{
    setButtonText(text.substring(0, kGemvaneCellPreviewMaxChars));
}

bool ParameterCell_MultiLineTextEditor::ShowValueText(const char* text)
{
    ShowText(gemvane_multiline_cell::FromUtf8(text));
    return true;
}

void ParameterCell_MultiLineTextEditor::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : -1;
    row = m_cell != nullptr ? m_cell->GetRow() : -1;
}

juce::String ParameterCell_MultiLineTextEditor::StoredText() const
{
    KxString text;
    if (m_cell != nullptr) m_cell->GetText(text);
    return gemvane_multiline_cell::FromUtf8(text.GetText());
}

// Returns 0 when there is no value or no row, which matches neither special kind and so takes the
// plain text path. A result of kScriptKind or kPatternKind therefore also proves that m_value and
// its row exist, and GetEditorTitle relies on that.
int ParameterCell_MultiLineTextEditor::Kind() const
{
    const ZnParameterRow* row = m_value != nullptr ? m_value->GetRow() : nullptr;
    return row != nullptr ? row->kind : 0;
}

void ParameterCell_MultiLineTextEditor::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground(g, *this, findColour(juce::TextButton::buttonColourId), highlighted, down);
    // As a text button draws its text, on one line: a value of many lines shows them side by side.
    // The text last shown (Refresh, ShowText): a paint while the document plays
    // reads no value a script may be replacing.
    const juce::String text = getButtonText().replaceCharacters("\r\n\t", "   ");
    g.setColour(findColour(juce::TextButton::textColourOnId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    // The indents shrink with the button. At 200 by 30 pixels yIndent is 4 and corner 15, so the
    // side indent is at most 9, less with a small font; at 9 the text gets 182 pixels.
    const int yIndent = juce::jmin(4, proportionOfHeight(0.3f));
    const int corner = juce::jmin(getHeight(), getWidth()) / 2;
    const int sideIndent = juce::jmin(juce::roundToInt(g.getCurrentFont().getHeight() * 0.6f), 2 + corner / 2);
    const int textWidth = getWidth() - 2 * sideIndent;
    if (textWidth > 0)
        g.drawText(text, sideIndent, yIndent, textWidth, getHeight() - 2 * yIndent, juce::Justification::centred, true);
}

juce::String ParameterCell_MultiLineTextEditor::GetEditorTitle() const
{
    const int kind = Kind();
    if (kind == kScriptKind)
    {
        const ZnParameterRow* row = m_value->GetRow();
        // Each link from the parameter up to its object's type may be missing; the type part of
        // the title is then empty.
        const Gemvane_File_ObjectInstance* instance =
            m_value->GetParameter() != nullptr ? m_value->GetParameter()->GetInstance() : nullptr;
        const Gemvane_File_Object* object = instance != nullptr ? instance->GetObject() : nullptr;
        const char* type = object != nullptr && object->GetTypeRow() != nullptr ? object->GetTypeRow()->label : "";
        const char* label = row->shortLabel != nullptr ? row->shortLabel : row->name;
        return gemvane_multiline_cell::FromUtf8(type) + " " + gemvane_multiline_cell::FromUtf8(label) + " Script Editor";
    }
    return kind == kPatternKind ? "Gemvane Pattern Editor" : "Gemvane Editor";
}

juce::String ParameterCell_MultiLineTextEditor::GetOpeningText() const
{
    const juce::String stored = StoredText();
    // The template is only offered to the editor, and the stored value stays empty.
    // ApplyEditedText recognises an unedited template and stores empty text again.
    if (Kind() == kScriptKind && stored.isEmpty()) return gemvane_multiline_cell::FromUtf8(GemvaneScriptDefaultTemplate(m_value));
    return stored;
}

void ParameterCell_MultiLineTextEditor::clicked()
{
    juce::DialogWindow::LaunchOptions options;
    // Scripts get the script editor; notes and patterns the multi-line editor.
    if (Kind() == kScriptKind)
        options.content.setOwned(new scriptEditor(this));
    else
        options.content.setOwned(new multilineEditor(this));
    options.dialogTitle = GetEditorTitle();
    options.dialogBackgroundColour = juce::Colour(kDialogBackground);
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    // The closing callback runs after this method has returned, perhaps when the main window is
    // already gone, so it captures a SafePointer by value. Each suspend here is matched by the
    // resume in that callback.
    juce::Component::SafePointer<Gemvane_Window> window(GemvaneFindMainWindow());
    if (window != nullptr) window->SuspendAlwaysOnTop();
    juce::DialogWindow* dialog = options.create();
    // The window would keep the keyboard for itself whenever it gains the
    // focus: it passes it on to its first control, the text box (which
    // leaves the dialog on Escape as Cancel does).
    if (Kind() != kScriptKind) dialog->setWantsKeyboardFocus(false);
    // Centred on the screen, not around the active window.
    if (const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        dialog->setCentrePosition(screen->userArea.getCentre());
    // Returns at once rather than waiting for the dialog. The first true gives the dialog the
    // keyboard focus, the last one has it deleted when it is dismissed, along with the editor it
    // owns.
    dialog->enterModalState(true, juce::ModalCallbackFunction::create([window](int) {
                                if (window != nullptr) window->ResumeAlwaysOnTop();
                            }),
                            true);
}

bool ParameterCell_MultiLineTextEditor::ApplyEditedText(const juce::String& edited)
{
    juce::String text = edited;
    // Unchanged text counts as success before any check, so a pattern that was already stored can
    // be closed without being parsed. With no cell or value there is nothing to write to, and true
    // lets the editor close.
    if (text == StoredText() || m_cell == nullptr || m_value == nullptr) return true;
    bool result = true;
    const int kind = Kind();
    const ZnParameterRow* row = m_value->GetRow();
    if (kind == kPatternKind)
    {
        NPattern pattern;
        if (!pattern.Parse(text.toRawUTF8()))
        {
            juce::Component::SafePointer<ParameterCell_MultiLineTextEditor> self(this);
            const int answer = GemvaneAskCellQuestion(
                "The pattern value is invalid and can not be applied!",
                "Press Edit to keep editing,  Default to reset to the default value, or Restore to go back to the "
                "original value",
                "edit", "default", "restore");
            // The table may have dropped the cell while the question was open.
            if (self == nullptr) return false;
            // Answer 1 goes back to editing with nothing stored. The pointers are tested again
            // because SetCell may have cleared them while the question was open.
            if (answer == 1 || m_cell == nullptr || m_value == nullptr) return false;
            text = answer == 2 ? gemvane_multiline_cell::FromUtf8(row->defaultText) : StoredText();
            // The default or restored text is still written below, but false tells the editor that
            // this is not what the user typed.
            result = false;
        }
    }
    else if (kind == kScriptKind)
    {
        // Surrounding white space is dropped before storing. Confirming an untouched template on
        // an empty script gets past the early return, since the template differs from the empty
        // stored text, and is reduced to empty text here; the comparison ignores case.
        text = text.trim();
        const juce::String untouched = gemvane_multiline_cell::FromUtf8(GemvaneScriptDefaultTemplate(m_value)).trim();
        if (text.equalsIgnoreCase(untouched)) text = {};
    }
    setButtonText(text.substring(0, kGemvaneCellPreviewMaxChars));
    m_cell->SetValue(text.toRawUTF8());
    repaint();
    return result;
}

bool ParameterCell_MultiLineTextEditor::keyPressed(const juce::KeyPress& key)
{
    // Tested before the navigation keys, so Ctrl combinations are left unhandled and travel on to
    // the parent components.
    if (key.getModifiers().isCtrlDown()) return false;
    if (m_cell != nullptr && m_cell->HandleNavigationKey(key)) return true;
    // The base class turns Return into a click, which opens the editor.
    return juce::Button::keyPressed(key);
}
