#include "sound/MruList.h"

MruList::MruList(VosContext* context, const char* path) : m_context(context), m_path(path ? path : "")
{
}

MruList::~MruList() = default;
