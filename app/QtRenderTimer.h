#pragma once

#include "app/IRenderTimer.h"

#include <QTimer>

namespace app {

/// The render timer of the app: a precise repeating QTimer on the GUI thread's event loop.
class QtRenderTimer final : public IRenderTimer {
public:
    QtRenderTimer();

    void setTickHandler(std::function<void()> handler) override;
    void start(std::chrono::milliseconds period) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer _timer;
    std::function<void()> _handler;
};

} // namespace app
