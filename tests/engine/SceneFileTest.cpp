#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Probe.h"
#include "platform/engine/OperationCall.h"
#include "platform/engine/SceneLoader.h"

namespace qelt::test {

namespace fs = std::filesystem;

class SceneFiles : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = fs::path(QELT_TEST_TMP) / ("scenes-" + std::to_string(::getpid()));
        fs::create_directories(dir / "templates" / "ui");
        Engine::instance().setSceneFolder(dir.string());
        SceneLoader::setTemplateFolder((dir / "templates").string());
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::string loadError(const std::string& text) {
        write("broken.json", text);
        try {
            Engine::instance().loadSceneNow("Broken");
        } catch (const SceneError& e) {
            return e.what();
        }
        return "";
    }
    fs::path dir;
};

class Binder : public Component {
  public:
    OperationBinding onClick;
    void click() { invokeAll(onClick); }
};
QELT_COMPONENT(Binder, t) {
    t.field("onClick", &Binder::onClick);
}

TEST_F(SceneFiles, RefsTemplatesAndRepeatsBuildTheTree) {
    write("templates/ui/row.json", R"({ "id": "row", "name": "Row", "components": [
        { "type": "Probe", "label": "row", "other": "#text" } ],
        "children": [ { "id": "text", "name": "Text" } ] })");
    write("main.json", R"({ "scene": "Main", "objects": [
        { "id": "home", "name": "Home", "components": [ { "type": "Probe", "label": "home", "peer": "#list:Probe" } ] },
        { "id": "list", "name": "List", "components": [ { "type": "Probe", "label": "list", "other": "#home" } ],
          "children": [ { "template": "ui/row", "name": "First" },
                        { "template": "ui/row", "name": "Bar{i}", "repeat": 3,
                          "components": [ { "type": "Probe", "label": "bar" } ] } ] },
        { "name": "Button", "components": [ { "type": "Binder",
            "onClick": [ { "target": "#home:Probe", "op": "Say", "arg": "hello there" } ] } ] } ] })");
    Scene& s = Engine::instance().loadSceneNow("Main");
    ASSERT_EQ(s.roots().size(), 3u);
    Node* list = s.roots()[1].get();
    ASSERT_EQ(list->childCount(), 4u);
    EXPECT_EQ(list->child(0)->name, "First");
    EXPECT_EQ(list->child(3)->name, "Bar2");
    // Each template copy's "#text" points at its own child.
    for (size_t i = 0; i < 4; ++i) {
        auto* p = list->child(i)->getComponent<Probe>();
        EXPECT_EQ(p->other.get(), list->child(i)->child(0));
    }
    EXPECT_EQ(list->child(1)->getComponent<Probe>()->label, "bar");
    EXPECT_EQ(s.roots()[0]->getComponent<Probe>()->peer.get(), list->getComponent<Probe>());
    s.roots()[2]->getComponent<Binder>()->click();
    EXPECT_EQ(journal().back(), "home.say:hello there");
}

TEST_F(SceneFiles, FaultsNameTheFileAndJsonPath) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {R"({ "scene": "Broken", "objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ] })",
         "broken.json: objects[0].components[0].type: unknown component type \"Nope\""},
        {R"({ "scene": "Broken", "objects": [ { "name": "A", "components": [ { "type": "Probe", "lable": "x" } ] } ] })",
         "broken.json: objects[0].components[0].lable: unknown field \"lable\" of Probe"},
        {R"({ "scene": "Broken", "objects": [ { "name": "A", "components": [ { "type": "Probe", "other": "#ghost" } ] } ] })",
         "broken.json: objects[0].components[0].other: unknown id \"ghost\""},
        {R"({ "scene": "Broken", "objects": [ { "id": "a", "components": [ { "type": "Probe" } ] },
             { "children": [ { "components": [ { "type": "Binder", "onClick": [ { "target": "#a:Probe", "op": "Jump" } ] } ] } ] } ] })",
         "broken.json: objects[1].children[0].components[0].onClick[0].target: unknown operation \"Jump\" on "
         "Probe"},
        {R"({ "scene": "Broken", "objects": [ { "name": "A", "components": [ { "type": "Probe", "count": "many" } ] } ] })",
         "broken.json: objects[0].components[0].count: expected a number"},
        {R"({ "scene": "Broken", "objects": [ { "name": "A", "colour": 1 } ] })",
         "broken.json: objects[0]: unknown key \"colour\""},
    };
    for (auto& c : cases) {
        std::string error = loadError(c.text);
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    }
}

TEST_F(SceneFiles, ABrokenFileStartsNothing) {
    loadError(R"({ "scene": "Broken", "objects": [ { "components": [ { "type": "Probe", "label": "x" } ] },
        { "components": [ { "type": "Probe", "other": "#ghost" } ] } ] })");
    Engine::instance().step(1 / 30.f);
    EXPECT_TRUE(journal().empty());
}

TEST_F(SceneFiles, LoadOfFiveThousandObjectsBuildsThemAll) {
    write("big.json", R"({ "scene": "Big", "objects": [ { "name": "Root", "children": [
        { "name": "Item{i}", "repeat": 5000, "components": [ { "type": "Probe", "label": "i" } ] } ] } ] })");
    Scene& s = Engine::instance().loadSceneNow("Big");
    EXPECT_EQ(s.roots()[0]->childCount(), 5000u);
}

}  // namespace qelt::test
