#pragma once
// Told by a document panel when its Play This File box changes and when the
// panel closes (the plug-in shell's document list; the desktop program has
// none). Message thread.
class Gemvane_FileAdaptor;
class Gemvane_FileEditorComponent;

class IGemvanePlayThisFileListener
{
public:
    virtual ~IGemvanePlayThisFileListener() = default;
    virtual void OnPlayThisFileChanged(Gemvane_FileEditorComponent* panel, bool checked) = 0;
    // Answers true when the listener takes the adaptor over: the panel then
    // leaves it alone (the listener deletes it later).
    virtual bool OnPanelClosing(Gemvane_FileEditorComponent* panel, Gemvane_FileAdaptor* adaptor) = 0;
};
