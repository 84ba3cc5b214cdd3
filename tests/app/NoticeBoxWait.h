#pragma once
// The window's notice boxes become modal, and take the keys, only once the
// window system has shown them (editor/window/GemvaneNoticeBox.h): a test
// that looks for a box among the modal components waits for that first.
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/window/GemvaneNoticeBox.h"

// Runs the message loop while a notice box is shown but not yet modal, at
// most `ms`; false when one still waits then.
inline bool WaitForNoticeBoxes(int ms = 10000)
{
    const auto pending = [] {
        juce::Desktop& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<GemvaneNoticeBox*>(desktop.getComponent(i)))
                if (!box->IsTakingKeys()) return true;
        return false;
    };
    const juce::uint32 until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (pending() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return !pending();
}
