#pragma once
// The main scene's UI manager: the panel registry and the shared editor objects, reached through
// Uimanager::Instance. Its enable step prepares the app folder; its start step polls the storage
// permissions every 5 seconds until both are granted.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Main_panel;
class VideoEditor;
class Videolist_panel;

class Uimanager : public Component {
public:
    // The newest UI manager created; there is no duplicate test.
    static Ref<Uimanager> Instance;
    static Uimanager& instance() { return *Instance; }

    Ref<Node> popup_edittxt;
    Ref<Videolist_panel> videolist_Panel;
    Ref<Main_panel> main_Panel;
    Ref<VideoEditor> videoEditor;
    std::string VideoStoragePath;

    void onCreate() override;
    void onEnable() override;
    void onStart() override;

    void permission();
    void Rate();
    void PrivacyPolicy();
};

}  // namespace qelt
