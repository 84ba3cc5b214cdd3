#include "editor/panel/Gemvane_FileEditorComponent.h"

namespace
{
Gemvane_Window* g_mainWindow = nullptr;
}

void Gemvane_FileEditorComponent::SetMainWindow(Gemvane_Window* window)
{
    g_mainWindow = window;
}

Gemvane_Window* Gemvane_FileEditorComponent::GetMainWindow()
{
    return g_mainWindow;
}
