#pragma once
// Told by the splash screen when it has closed. Message thread.
class IKxSplashScreenListener
{
public:
    virtual ~IKxSplashScreenListener() = default;
    virtual void OnSplashClosed() = 0;
};
