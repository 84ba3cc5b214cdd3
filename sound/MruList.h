#pragma once
#include "base/KxString.h"

class VosContext;

// The recent-files list of the synth dialogs, bound to its file path and owned
// by the sound-system context. Only construction is used below the dialogs;
// the dialogs' subsystem gives it its content.
class MruList
{
public:
    MruList(VosContext* context, const char* path);
    virtual ~MruList();

    VosContext* GetContext() const { return m_context; }
    const KxString& GetPath() const { return m_path; }

private:
    VosContext* m_context;
    KxString m_path;
};
