/*
 * Keeps an editable UTF-8 string with a caret and an anchor counted in characters, and draws the
 * selection, caret and composition underline around a label's text. Typed text and both delete
 * keys go through insert, while setText replaces the string directly; an edit by either ends in
 * changed, which restarts the blink, refreshes the label and calls onValueChanged. While an IME
 * composes, the label holds text plus composition, but text itself stays as committed. Drawing
 * relies on stops_, which stopsFor must fill before coverChars reads it.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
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
    t.field("caretBlinkRate", &InputField::caretBlinkRate);
    t.field("caretWidth", &InputField::caretWidth);
    t.field("caretColor", &InputField::caretColor);
    t.field("selectionColor", &InputField::selectionColor);
}

namespace {
bool continuation(unsigned char c) {
    // UTF-8 bytes of the form 10xxxxxx continue a character, so counting the other bytes counts
    // code points: "aé" is three bytes but two characters.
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
    restartBlink();
    show();
}

void InputField::deactivate() {
    if (!focused_) return;
    // Cleared before the focus changes and the callbacks run, so a nested deactivate returns at
    // once and onEndEdit is not called twice.
    focused_ = false;
    // Uncommitted text is dropped, not inserted, so onEndEdit gets committed text only.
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
        // Selected characters are about to go, so they count as room: limit 10, length 9 and 2
        // selected leave 10 - (9 - 2) = 3. With no room the selection is still deleted.
        int room = characterLimit - (length() - (hi - lo));
        if (room <= 0)
            add.clear();
        else if (countChars(add) > room)
            add.resize(byteOf(add, room));
    }
    size_t b0 = byteOf(text, lo), b1 = byteOf(text, hi);
    // Nothing to add or remove: show only takes a cleared composition off the label, and
    // onValueChanged is not called.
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
    restartBlink();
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
        // Selects the character before the caret; insert then deletes it as it would any selection
        // and leaves the caret at its lower end.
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
    restartBlink();
}

void InputField::selectAll() {
    anchor_ = 0;
    caret_ = length();
}

void InputField::changed() {
    restartBlink();
    show();
    invokeAll(onValueChanged, &text);
}

void InputField::restartBlink() {
    blinkStart_ = Time::time();
}

void InputField::show() {
    if (Text* t = textComponent.get()) {
        t->setEditor(this);
        if (composition_.empty()) {
            if (t->text != text) t->text = text;
        } else {
            // The composition is spliced into a copy, so text stays free of uncommitted input:
            // "abc" with the caret at 1 and "xy" composing shows "axybc".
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
    // Keeps label and placeholder right when the text was set directly (a scene file, a component).
    if (!focused_ && composition_.empty()) show();
    if (!focused_) return;
    bool shift = false;
    if (Input::getKeyDown(Key::Backspace)) backspace();
    if (Input::getKeyDown(Key::Delete)) deleteForward();
    if (Input::getKeyDown(Key::Left)) moveCaret(caret_ - 1, shift);
    if (Input::getKeyDown(Key::Right)) moveCaret(caret_ + 1, shift);
    if (Input::getKeyDown(Key::Home)) moveCaret(0, shift);
    if (Input::getKeyDown(Key::End)) moveCaret(length(), shift);
    // Return comes last, so an edit from the same frame is already in text when onEndEdit runs.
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

bool InputField::caretVisible() const {
    // A selection hides the caret, but not during composition, when drawUnderText leaves out the
    // highlight instead.
    if (!focused_ || (caret_ != anchor_ && composition_.empty())) return false;
    if (caretBlinkRate <= 0) return true;
    // The phase is the fraction of the current blink: at rate 2, 0.3 s after a restart gives 0.6,
    // which is dark; the restart itself gives 0, which is lit.
    double phase = std::fmod((Time::time() - blinkStart_) * caretBlinkRate, 1.0);
    return phase < 0.5;
}

const std::vector<TextCaretStop>& InputField::stopsFor(const Text& label, Rect r) {
    const TextStyle& st = label.style();
    const TextStyle& k = stopsStyle_;
    // The cache key leaves out colour and the rect's position, as neither moves a stop within the
    // rect. A style field that does affect layout must be compared here, or old stops stay in use.
    bool same = stopsText_ == label.text && stopsSize_ == Vec2{r.width, r.height} &&
                k.fontFamily == st.fontFamily && k.pixelSize == st.pixelSize && k.bold == st.bold &&
                k.italic == st.italic && k.align == st.align && k.vAlign == st.vAlign && k.wrap == st.wrap &&
                k.lineSpacing == st.lineSpacing && k.ellipsize == st.ellipsize;
    if (!same) {
        stopsText_ = label.text;
        stopsSize_ = {r.width, r.height};
        stopsStyle_ = st;
        TextLayout::caretStops(label.text, st, r.width, r.height, stops_);
    }
    return stops_;
}

void InputField::coverChars(UiDrawContext& ctx, Rect r, int first, int last, float offset, float thickness,
                            Color color) {
    bool underline = thickness > 0;
    const auto& s = stops_;
    // Each character spans two neighbouring stops, so last is held to the final index and s[j + 1]
    // stays in range; with no stops the loop does not run.
    last = std::min(last, int(s.size()) - 1);
    int i = std::max(0, first);
    // With tops 0, 0, 0, 20, 20 and the range 0 to 4, the first run ends at stop 2, the step from
    // 2 to 3 covers nothing, and the second run ends at 4. Taking min and max keeps the width
    // right where stops run leftwards.
    while (i < last) {
        // One run per line: characters whose stops share the line's top.
        float top = s[i].top, bottom = s[i].bottom;
        float x0 = s[i].x, x1 = s[i].x;
        int j = i;
        for (; j < last && s[j + 1].top == top; ++j) {
            x0 = std::min(x0, s[j + 1].x);
            x1 = std::max(x1, s[j + 1].x);
        }
        if (j == i) ++j;  // the last character of a wrapped line: the next stop is on the next line
        if (x1 > x0) {
            // The whole line, or an underline band below its baseline.
            float y0 = underline ? s[i].baseline + offset : top;
            float y1 = underline ? y0 + thickness : bottom;
            // Stops measure down from the top of the rect while y points up here, hence the
            // subtraction from yMax.
            ctx.list.addSolid(ctx.quad({r.x + x0, r.yMax() - y1, x1 - x0, y1 - y0}), color, ctx.key);
        }
        i = j;
    }
}

void InputField::drawUnderText(UiDrawContext& ctx, const Text& label, Rect r) {
    if (!focused_ || caret_ == anchor_ || !composition_.empty()) return;
    stopsFor(label, r);
    coverChars(ctx, r, std::min(caret_, anchor_), std::max(caret_, anchor_), 0, 0, selectionColor);
}

void InputField::drawOverText(UiDrawContext& ctx, const Text& label, Rect r) {
    if (!focused_) return;
    int composed = countChars(composition_);
    bool caret = caretVisible();
    if (!caret && composed == 0) return;
    const auto& s = stopsFor(label, r);
    if (composed > 0) {
        // Underlined a little below the baseline, clear of most descenders.
        float size = label.style().pixelSize;
        coverChars(ctx, r, caret_, caret_ + composed, size * 0.12f, std::max(1.0f, size / 16),
                   label.style().color);
    }
    if (caret) {
        // The composition occupies the characters from caret_ on, so the caret stands after it.
        int at = std::clamp(caret_ + composed, 0, int(s.size()) - 1);
        const TextCaretStop& c = s[at];
        float w = std::max(0.5f, caretWidth);
        // Centred on the caret place, kept inside the rect so it shows at either end.
        float x = std::clamp(c.x - w * 0.5f, 0.0f, std::max(0.0f, r.width - w));
        ctx.list.addSolid(ctx.quad({r.x + x, r.yMax() - c.bottom, w, c.bottom - c.top}), caretColor, ctx.key);
    }
}

}  // namespace qelt
