#pragma once
// Shared set-up for the UI tests: a fresh engine and screen, a canvas, UI nodes, pictures made in code.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"

namespace qelt::test {

// Counts calls bound from buttons and sliders; keeps the texts they passed.
class CallCounter : public Component {
  public:
    int hits = 0;
    std::vector<std::string> values;
    void Hit() { ++hits; }
    void Value(const std::string& v) { values.push_back(v); }
};

// Engine reset, screen of width x height, one active scene.
void freshEngine(int width, int height);
// A root canvas of the mode (overlay unless told), no scaler: one unit = one pixel.
Canvas* makeCanvas(const std::string& name, RenderMode mode = RenderMode::ScreenSpaceOverlay);
// A UI child with explicit anchors, pivot, size and position.
Node* uiChild(Node* parent, const std::string& name, Vec2 size, Vec2 pos = {}, Vec2 anchorMin = {0.5f, 0.5f},
              Vec2 anchorMax = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f});
// A texture of one colour.
std::shared_ptr<Texture> solidTexture(int w, int h, Color32 c);
// Pointer down, moves, up, each followed by one fixed-step frame.
void frame();
void pointerDown(Vec2 p);
void pointerMove(Vec2 p);
void pointerUp(Vec2 p);
void tap(Vec2 p);

}  // namespace qelt::test
