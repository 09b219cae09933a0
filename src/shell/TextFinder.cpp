/*
 * Edits a caption in two steps joined by MainTExt: FindText stores the label and opens the entry
 * panel, then Done copies the typed text into that label and closes the panel. Back closes it
 * without writing. If no label is found, a notice appears instead, and NotTExtOk dismisses it.
 */
#include "shell/TextFinder.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Text.h"

namespace qelt {

QELT_COMPONENT(TextFinder, t) {
    t.field("TextNoteFound", &TextFinder::TextNoteFound);
    t.field("MainTExt", &TextFinder::MainTExt);
    t.field("CompareText", &TextFinder::CompareText);
    t.field("inputFild", &TextFinder::inputFild);
    t.op("FindText", &TextFinder::FindText);
    t.op("Done", &TextFinder::Done);
    t.op("Back", &TextFinder::Back);
    t.op("NotTExtOk", &TextFinder::NotTExtOk);
}

void TextFinder::FindText(const std::string&) {
    Log::info("Text Enter");
    // Tested first, so a failed search leaves the entry panel and MainTExt as they were.
    if (!Engine::instance().find("EnterName")) {
        TextNoteFound->setActive(true);
        Log::info("Text NotFound Enter");
        return;
    }
    Log::info("Text String Enter");
    inputFild->setActive(true);
    MainTExt = Engine::instance().find("EnterName")->getComponent<Text>();
}

void TextFinder::Done() {
    MainTExt->text = CompareText->text;
    inputFild->setActive(false);
}

void TextFinder::Back() {
    inputFild->setActive(false);
}

void TextFinder::NotTExtOk() {
    TextNoteFound->setActive(false);
}

}  // namespace qelt
