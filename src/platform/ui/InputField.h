#pragma once
// A one-line text entry. A tap focuses it; typed text (the host's text-input events, or typeText)
// goes in at the caret, replacing the selection; an IME composition shows at the caret until it is
// committed; Backspace, Delete, Left, Right, Home and End edit and move; Return ends the edit.
//   { "type": "InputField", "text": "", "characterLimit": 0, "textComponent": "#label:Text",
//     "placeholder": "#hint:Text", "caretBlinkRate": 1, "caretWidth": 2, "caretColor": "#323232",
//     "selectionColor": "#a8ceffc0", "onValueChanged": [ ... ], "onEndEdit": [ ... ] }
// Positions (caret, selection) count characters (Unicode code points), not bytes.
// Drawn with its text component: while focused, the selection highlight behind the text, the caret
// (blinking caretBlinkRate times a second in scaled time, shown steadily again after every edit or move)
// and the IME composition underlined, all placed on Pango's own glyph positions, so a caret stands
// between clusters in Devanagari as in Latin. The placeholder shows when the text is empty and nothing is
// being composed.
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/TextLayout.h"

#include "platform/engine/OperationCall.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace qelt {

class InputField : public Selectable {
  public:
    std::string text;
    int characterLimit = 0;  // 0: no limit
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    OperationBinding onValueChanged;  // the new text, after each change
    OperationBinding onEndEdit;       // the text, when focus leaves
    float caretBlinkRate = 1;         // blinks per second; 0 keeps it on
    float caretWidth = 2;             // canvas units
    Color caretColor{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
    Color selectionColor{168 / 255.0f, 206 / 255.0f, 1, 192 / 255.0f};

    bool isFocused() const { return focused_; }
    // Takes keyboard focus (the EventSystem's focus moves here).
    void activate();
    // Drops focus and calls onEndEdit.
    void deactivate();

    // Inserts committed text at the caret, replacing the selection; clears the composition.
    void insert(std::string_view utf8);
    // The uncommitted IME text shown at the caret ("" ends it).
    void setComposition(std::string_view utf8);
    const std::string& composition() const { return composition_; }
    // Replaces the whole text; notifies onValueChanged when it changed.
    void setText(std::string_view utf8);
    void backspace();
    void deleteForward();
    // Moves the caret to a character position; extend keeps the selection anchor.
    void moveCaret(int position, bool extend = false);
    void selectAll();
    int caretPosition() const { return caret_; }
    int selectionAnchor() const { return anchor_; }
    // Characters in the text.
    int length() const;

    // Whether the caret is drawn this frame (focused, no selection, in the lit half of a blink).
    bool caretVisible() const;
    // Called by the text component as it draws: the selection goes under its text, the caret and the
    // composition underline over it. `r` is the text's rect in its node's space.
    void drawUnderText(UiDrawContext& ctx, const Text& label, Rect r);
    void drawOverText(UiDrawContext& ctx, const Text& label, Rect r);

    void pointerClick(const PointerEvent&) override;
    void onFrame() override;
    void onEnable() override;
    void onDisable() override;

  private:
    void changed();
    void show();
    void restartBlink();
    // Caret stops of what the label shows, recomputed only when that or its layout changes.
    const std::vector<TextCaretStop>& stopsFor(const Text& label, Rect r);
    // Solids over the characters first..last-1 of the shown text, one per line: the line's full height,
    // or with a thickness an underline that far below the baseline (canvas units).
    void coverChars(UiDrawContext& ctx, Rect r, int first, int last, float offset, float thickness,
                    Color color);
    bool focused_ = false;
    int caret_ = 0, anchor_ = 0;
    std::string composition_;
    std::string shown_;
    double blinkStart_ = 0;
    std::vector<TextCaretStop> stops_;
    std::string stopsText_;
    TextStyle stopsStyle_;
    Vec2 stopsSize_{-1, -1};
};

}  // namespace qelt
