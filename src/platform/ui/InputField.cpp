#include "platform/ui/InputField.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Input.h"
#include "platform/ui/EventSystem.h"

namespace qelt {

QELT_COMPONENT(InputField, t) {
    t.base<Selectable>();
    t.field("text", &InputField::text);
    t.field("characterLimit", &InputField::characterLimit);
    t.field("textComponent", &InputField::textComponent);
    t.field("placeholder", &InputField::placeholder);
    t.field("onValueChanged", &InputField::onValueChanged);
    t.field("onEndEdit", &InputField::onEndEdit);
}

namespace {
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

int countChars(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if (!continuation(c)) ++n;
    return n;
}

// Byte offset of character `index` (clamped to the end).
size_t byteOf(std::string_view s, int index) {
    size_t i = 0;
    for (int k = 0; k < index && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && continuation(s[i])) ++i;
    }
    return i;
}
}  // namespace

int InputField::length() const {
    return countChars(text);
}

void InputField::activate() {
    if (focused_ || !isInteractable()) return;
    EventSystem::setFocus(this);
    focused_ = true;
    caret_ = anchor_ = length();
    show();
}

void InputField::deactivate() {
    if (!focused_) return;
    focused_ = false;
    composition_.clear();
    if (EventSystem::focused() == this) EventSystem::setFocus(nullptr);
    show();
    invokeAll(onEndEdit, &text);
}

void InputField::insert(std::string_view utf8) {
    composition_.clear();
    int lo = std::min(caret_, anchor_), hi = std::max(caret_, anchor_);
    std::string add(utf8);
    if (characterLimit > 0) {
        int room = characterLimit - (length() - (hi - lo));
        if (room <= 0)
            add.clear();
        else if (countChars(add) > room)
            add.resize(byteOf(add, room));
    }
    size_t b0 = byteOf(text, lo), b1 = byteOf(text, hi);
    if (add.empty() && b0 == b1) {
        show();
        return;
    }
    text.replace(b0, b1 - b0, add);
    caret_ = anchor_ = lo + countChars(add);
    changed();
}

void InputField::setComposition(std::string_view utf8) {
    composition_.assign(utf8);
    show();
}

void InputField::setText(std::string_view utf8) {
    if (text == utf8) return;
    text.assign(utf8);
    if (characterLimit > 0 && length() > characterLimit) text.resize(byteOf(text, characterLimit));
    caret_ = anchor_ = std::min(caret_, length());
    changed();
}

void InputField::backspace() {
    if (caret_ == anchor_) {
        if (caret_ == 0) return;
        anchor_ = caret_ - 1;
    }
    insert("");
}

void InputField::deleteForward() {
    if (caret_ == anchor_) {
        if (caret_ >= length()) return;
        anchor_ = caret_ + 1;
    }
    insert("");
}

void InputField::moveCaret(int position, bool extend) {
    caret_ = std::clamp(position, 0, length());
    if (!extend) anchor_ = caret_;
}

void InputField::selectAll() {
    anchor_ = 0;
    caret_ = length();
}

void InputField::changed() {
    show();
    invokeAll(onValueChanged, &text);
}

void InputField::show() {
    if (Text* t = textComponent.get()) {
        if (composition_.empty()) {
            if (t->text != text) t->text = text;
        } else {
            shown_ = text;
            shown_.insert(byteOf(shown_, caret_), composition_);
            t->text = shown_;
        }
    }
    if (Graphic* p = placeholder.get()) p->setEnabled(text.empty() && composition_.empty());
}

void InputField::pointerClick(const PointerEvent&) {
    activate();
}

void InputField::onFrame() {
    if (!focused_) return;
    bool shift = false;
    if (Input::getKeyDown(Key::Backspace)) backspace();
    if (Input::getKeyDown(Key::Delete)) deleteForward();
    if (Input::getKeyDown(Key::Left)) moveCaret(caret_ - 1, shift);
    if (Input::getKeyDown(Key::Right)) moveCaret(caret_ + 1, shift);
    if (Input::getKeyDown(Key::Home)) moveCaret(0, shift);
    if (Input::getKeyDown(Key::End)) moveCaret(length(), shift);
    if (Input::getKeyDown(Key::Return)) deactivate();
}

void InputField::onEnable() {
    Selectable::onEnable();
    show();
}

void InputField::onDisable() {
    deactivate();
    Selectable::onDisable();
}

}  // namespace qelt
