#pragma once
// The document model of one document panel: it owns the panel's document
// adaptor, tells its observer when the document is about to change or its
// structure changed, and sets values through the document's undo manager.
// KxComponentCell binds one table cell to a parameter value, ObjectNameCell
// to an instance's name; the two colour functions give the voice-type
// colours the views use. Message thread only.
#include <cstdint>

#include "base/KxString.h"

class Gemvane_File;
class Gemvane_FileAdaptor;
class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;
class IGemvaneDocumentModelObserver;
class IGemvaneTableBase;
class KxContext;
class KxWidget;

class GemvaneDocumentModel
{
public:
    // Parameter ids the model treats apart.
    static constexpr int32_t kFollowNamedVoice = 41;
    static constexpr int32_t kPatch = 48;
    static constexpr int32_t kMidiChannel = 49;
    static constexpr int32_t kMute = 50;
    static constexpr int32_t kVoiceType = 69;
    static constexpr int32_t kRepeatSpecificVoice = 138;
    static constexpr int32_t kChordDepth = 192;
    static constexpr int32_t kChordDepthRange = 200;

    // Creates an empty adaptor for the context; the observer may be null.
    GemvaneDocumentModel(KxContext* context, IGemvaneDocumentModelObserver* observer);
    virtual ~GemvaneDocumentModel();

    GemvaneDocumentModel(const GemvaneDocumentModel&) = delete;
    GemvaneDocumentModel& operator=(const GemvaneDocumentModel&) = delete;

    Gemvane_FileAdaptor* GetAdaptor() const { return m_adaptor; }
    // The adaptor's document, or null.
    Gemvane_File* GetDocument() const;
    // Deletes the adaptor held and keeps this one (owned from now on).
    void SetAdaptor(Gemvane_FileAdaptor* adaptor);
    // Hands the adaptor over (the caller owns it now); the model holds none.
    Gemvane_FileAdaptor* ReleaseAdaptor();

    // Tells the observer the document changes; for the voice links and the
    // voice type also that the structure changed (answering 0); otherwise
    // answers the value's parameter id (0 without a value).
    int32_t MarkChanged(Gemvane_File_ParameterInstance* value);
    void NotifyStructureChanged();
    // Every voice's "Mute": valueForVoice for `voice`, valueForOthers for the
    // rest, each an undo step; then OnParameterChangedForAllVoices(50).
    // Nothing without a Voice object.
    void SetVoicesMute(Gemvane_File_ObjectInstance* voice, const char* valueForVoice, const char* valueForOthers);

    KxContext* GetContext() const { return m_context; }
    IGemvaneDocumentModelObserver* GetObserver() const { return m_observer; }

private:
    KxContext* m_context;                       // borrowed
    IGemvaneDocumentModelObserver* m_observer;  // borrowed
    Gemvane_FileAdaptor* m_adaptor;             // owned
};

// One parameter value of one instance, as a table cell edits it. A cell
// without a value ignores writes and reads as empty.
class KxComponentCell
{
public:
    KxComponentCell() = default;
    virtual ~KxComponentCell() = default;

    // A name cell: the owner and its editing widget.
    void InitWidget(IGemvaneTableBase* owner, KxWidget* widget);
    void Init(IGemvaneTableBase* owner, int32_t column, int32_t row, Gemvane_File_ParameterInstance* value);
    void MarkChanged();

    // Marks the document changed, then sets the value as an undo step (mode 1).
    virtual bool SetValueAndMarkChanged(const char* text);
    // Sets the value directly: no undo step, no notification.
    virtual bool SetValueWithoutUndo(const char* text);
    // Tells the model of a real change (not of the same text, nor of a voice
    // type only respelled), sets the value as an undo step, and tells of a
    // structure change for the links, patch, channel and chord depth.
    virtual bool SetValue(const char* text);
    virtual void GetText(KxString& out);
    virtual const char* GetTextPointer();
    virtual void SetEnvelopePoint(int32_t index, double value);

    GemvaneDocumentModel* GetModel() const { return m_model; }
    IGemvaneTableBase* GetOwner() const { return m_owner; }
    KxWidget* GetWidget() const { return m_widget; }
    int32_t GetColumn() const { return m_column; }
    int32_t GetRow() const { return m_row; }
    Gemvane_File_ParameterInstance* GetParameterInstance() const { return m_value; }
    int32_t GetParameterKind() const { return m_kind; }

private:
    bool Set(const char* text, int32_t mode);

    GemvaneDocumentModel* m_model = nullptr;
    IGemvaneTableBase* m_owner = nullptr;
    KxWidget* m_widget = nullptr;
    int32_t m_column = 0;
    int32_t m_row = 0;
    bool m_flag = false;
    Gemvane_File_ParameterInstance* m_value = nullptr;
    int32_t m_kind = 0;
};

// The name of one instance, as the table's name cell edits it.
class ObjectNameCell
{
public:
    ObjectNameCell(GemvaneDocumentModel* model, Gemvane_File_ObjectInstance* instance)
        : m_model(model), m_instance(instance)
    {
    }
    virtual ~ObjectNameCell() = default;

    // The current name: true, nothing happens. Otherwise the model is told
    // (changed, structure) and the document renames (clearing the undo
    // history); its answer.
    virtual bool Rename(const char* name);
    virtual void GetName(KxString& out);

    Gemvane_File_ObjectInstance* GetInstance() const { return m_instance; }

private:
    GemvaneDocumentModel* m_model;
    Gemvane_File_ObjectInstance* m_instance;
};

// The colour (0xAARRGGBB) of a note-feedback voice-type code, and of a
// voice's "Voice Type" text; one palette for both.
uint32_t GetVoiceTypeCodeColour(int32_t code);
uint32_t GetVoiceTypeColour(Gemvane_File_ObjectInstance* voice);
