#pragma once
// The base through which other subsystems hold a document adaptor without
// knowing the editor (the plug-in shell, the sound-design dialogs).
class IGemvaneFileAdaptor
{
public:
    virtual ~IGemvaneFileAdaptor() = default;
};
