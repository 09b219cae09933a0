#pragma once
// The screen the app is shown on: size in pixels and the sleep timeout.
namespace qelt {

class Screen {
  public:
    static constexpr int kNeverSleep = -1;

    static int width();
    static int height();
    static void setSize(int width, int height);
    // Seconds before the display dims; kNeverSleep keeps it on.
    static int sleepTimeout();
    static void setSleepTimeout(int seconds);
};

}  // namespace qelt
