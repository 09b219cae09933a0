#pragma once
// The caption editor: finds the "EnterName" label, opens its entry panel, and puts the typed text on
// the label found (even if that label has been hidden since).
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Text;

class TextFinder : public Component {
  public:
    Ref<Node> TextNoteFound;  // notice shown when there is no caption label
    Ref<Text> MainTExt;       // the label of the last successful FindText
    Ref<Text> CompareText;    // what the user typed in the entry panel
    Ref<Node> inputFild;      // the entry panel

    // Nl is not used.
    void FindText(const std::string& Nl);
    void Done();
    void Back();
    void NotTExtOk();
};

}  // namespace qelt
