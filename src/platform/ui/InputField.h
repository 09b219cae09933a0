#pragma once
// A one-line text entry. A tap focuses it; typed text (the host's text-input events, or typeText)
// goes in at the caret, replacing the selection; an IME composition shows at the caret until it is
// committed; Backspace, Delete, Left, Right, Home and End edit and move; Return ends the edit.
//   { "type": "InputField", "text": "", "characterLimit": 0, "textComponent": "#label:Text",
//     "placeholder": "#hint:Text", "onValueChanged": [ ... ], "onEndEdit": [ ... ] }
// Positions (caret, selection) count characters (Unicode code points), not bytes.
#include <string>
#include <string_view>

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

    void pointerClick(const PointerEvent&) override;
    void onFrame() override;
    void onEnable() override;
    void onDisable() override;

  private:
    void changed();
    void show();
    bool focused_ = false;
    int caret_ = 0, anchor_ = 0;
    std::string composition_;
    std::string shown_;
};

}  // namespace qelt
