/*
 * Keeps the screen size and sleep timeout in process-wide variables: 720 by 1280 pixels and 30
 * seconds until a setter stores other values.
 */
#include "platform/engine/Screen.h"

namespace qelt {
namespace {
int screenWidth = 720;
int screenHeight = 1280;
int sleepSeconds = 30;
}  // namespace

int Screen::width() {
    return screenWidth;
}
int Screen::height() {
    return screenHeight;
}
void Screen::setSize(int w, int h) {
    screenWidth = w;
    screenHeight = h;
}
int Screen::sleepTimeout() {
    return sleepSeconds;
}
void Screen::setSleepTimeout(int seconds) {
    sleepSeconds = seconds;
}

}  // namespace qelt
