/*
 * Loads scenes and templates written as JSON into a fresh folder, and checks both the trees they
 * build and the faults they report. A good file must yield objects whose "#id" references, repeats
 * and operation bindings work. A bad one must raise a SceneError naming the file and the place in
 * it, start no component and leave the running scene alone. Probe's journal shows which components
 * really came to life.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Probe.h"
#include "platform/engine/OperationCall.h"
#include "platform/engine/SceneLoader.h"
#include "support/TestFolder.h"

namespace qelt::test {

namespace fs = std::filesystem;

class SceneFiles : public EngineTest {
  protected:
    void SetUp() override {
        // Runs before the scene folder is set, because it resets the engine that holds that
        // setting.
        EngineTest::SetUp();
        dir = freshTestFolder("scenes-");
        fs::create_directories(dir / "templates" / "ui");
        Engine::instance().setSceneFolder(dir.string());
        SceneLoader::setTemplateFolder((dir / "templates").string());
    }
    // The stream is a temporary, closed at the end of the statement, so the text is complete on
    // disk before a load reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // The text has to call its scene "Broken", unless its fault lies in that very key or in the
    // JSON itself, since scenes are looked up by that name. Each call overwrites the same file.
    std::string loadError(const std::string& text) {
        write("broken.json", text);
        return errorLoading("Broken");
    }
    // Returns the fault's text, or an empty string when the scene loaded. Only SceneError is
    // caught: another exception type escapes and fails the test, which is how the promise of no
    // library exceptions is checked.
    static std::string errorLoading(const std::string& scene) {
        try {
            Engine::instance().loadSceneNow(scene);
        } catch (const SceneError& e) {
            return e.what();
        }
        return "";
    }
    fs::path dir;
};

class Binder : public Component {
  public:
    // Filled from a JSON list of target, op and arg; click() then runs every entry, standing in
    // for a real button.
    OperationBinding onClick;
    void click() { invokeAll(onClick); }
};
QELT_COMPONENT(Binder, t) {
    t.field("onClick", &Binder::onClick);
}

TEST_F(SceneFiles, RefsTemplatesAndRepeatsBuildTheTree) {
    // The id "text" is local to each use of the template. Four copies end up in one scene, and
    // each "#text" must still find its own.
    write("templates/ui/row.json", R"({ "id": "row", "name": "Row", "components": [
        { "type": "Probe", "label": "row", "other": "#text" } ],
        "children": [ { "id": "text", "name": "Text" } ] })");
    // "home" refers to "#list:Probe", an object that comes later in the file, so references can
    // only be resolved once the objects exist. "repeat": 3 counts {i} from 0 and gives Bar0 to
    // Bar2, which with First makes four children.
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
    // The component listed beside "template" changes the label of the template's own Probe and
    // leaves its other fields alone: the loop above found "other" still set on the same component.
    EXPECT_EQ(list->child(1)->getComponent<Probe>()->label, "bar");
    EXPECT_EQ(s.roots()[0]->getComponent<Probe>()->peer.get(), list->getComponent<Probe>());
    // Goes the whole way from the JSON binding to a registered operation, with "arg" arriving as
    // the text that Say receives.
    s.roots()[2]->getComponent<Binder>()->click();
    EXPECT_EQ(journal().back(), "home.say:hello there");
}

TEST_F(SceneFiles, FaultsNameTheFileAndJsonPath) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each expected text gives the file, then the JSON path, then the fault. An unknown operation
    // is reported at the binding's target, and an unknown key of an object at the object itself,
    // while an unknown component field has its own name in the path. A fault in a template names
    // the template's file, not the scene's.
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
        // Values of the wrong JSON kind anywhere: a fault at their path, never a library exception.
        {R"({ "scene": "Broken", "objects": [ { "name": "A", "tag": 5 } ] })",
         "broken.json: objects[0].tag: expected a text"},
        {R"({ "scene": "Broken", "objects": [ { "children": [ { "name": [] } ] } ] })",
         "broken.json: objects[0].children[0].name: expected a text"},
        {R"({ "scene": "Broken", "objects": [ { "rect": { "anchors": ["a", "b", "c", "d"] } } ] })",
         "broken.json: objects[0]: a value of the wrong kind"},
        {R"({ "scene": "Broken", "objects": [ { "template": "ui/list" } ] })",
         "list.json: expected an object"},
        {R"({ "scene": 5, "objects": [] })", "broken.json: scene: expected a text"},
        {R"({ "scene": "Broken", "objects": [ )", "broken.json: not valid JSON"},
    };
    // Valid JSON, but an array where a template must be an object; the "ui/list" case above needs
    // it in place before the loop.
    write("templates/ui/list.json", "[1, 2]");
    for (auto& c : cases) {
        std::string error = loadError(c.text);
        // Searches for the expected part instead of comparing everything, so the message may carry
        // more around it.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    }
    // A file that cannot say which scene it is may be the one asked for: its fault is named too.
    write("splash.json", R"({ "scene": "Splash", "objects": [ )");
    // broken.json still holds the last case's unfinished text, so the message may name other files
    // besides splash.json.
    const std::string error = errorLoading("Splash");
    EXPECT_NE(error.find("no scene named \"Splash\""), std::string::npos) << error;
    EXPECT_NE(error.find("splash.json: not valid JSON"), std::string::npos) << error;
}

// What stands at a file's place is named, never thrown from the stream or waited for (a fifo).
TEST_F(SceneFiles, AFileThatIsNoJsonTextIsNamed) {
    // A folder may bear a .json name too, and then there is no text to read.
    fs::create_directories(dir / "templates" / "ui" / "folder.json");
    ::mkfifo((dir / "templates" / "ui" / "pipe.json").c_str(), 0644);
    // 1e400 is beyond the largest double, about 1.8e308, so the number cannot be stored and the
    // file counts as invalid.
    write("templates/ui/huge.json", R"({ "name": "A", "position": [1e400, 0, 0] })");
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {{"folder", "folder.json: a folder, not a file"},
                          {"pipe", "pipe.json: a named pipe (fifo), not a file"},
                          {"huge", "huge.json: not valid JSON"}};
    for (auto& c : cases) {
        std::string error = loadError(std::string(R"({ "scene": "Broken", "objects": [ { "template": "ui/)") +
                                      c.name + "\" } ] }");
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
    // In the scene folder, where every file is read to find a scene by name, the same, and a file
    // that is not an object says so instead of being passed over.
    ::mkfifo((dir / "pipe.json").c_str(), 0644);
    write("list.json", "[1, 2]");
    // No file here holds "Splash", so the search goes through the whole folder and meets both the
    // pipe and the array.
    const std::string error = errorLoading("Splash");
    EXPECT_NE(error.find("pipe.json: a named pipe (fifo), not a file"), std::string::npos) << error;
    EXPECT_NE(error.find("list.json: expected an object"), std::string::npos) << error;
    fs::remove(dir / "pipe.json");
    fs::remove(dir / "list.json");
}

// The first object is sound and only the second is faulty. Had hooks run while objects were being
// built, "x.create" would be in the journal; the step also shows that nothing was left waiting to
// start.
TEST_F(SceneFiles, ABrokenFileStartsNothing) {
    loadError(R"({ "scene": "Broken", "objects": [ { "components": [ { "type": "Probe", "label": "x" } ] },
        { "components": [ { "type": "Probe", "other": "#ghost" } ] } ] })");
    Engine::instance().step(1 / 30.f);
    EXPECT_TRUE(journal().empty());
}

TEST_F(SceneFiles, ABrokenSceneLeavesTheRunningOneAsItWas) {
    write("main.json", R"({ "scene": "Main", "objects": [ { "id": "a", "components": [
        { "type": "Probe", "label": "main" } ] } ] })");
    // Kept by reference so that the later checks compare addresses: the very same scene must stay
    // active, not an equal one loaded again.
    Scene& main = Engine::instance().loadSceneNow("Main");
    EXPECT_NE(loadError(R"({ "scene": "Broken", "objects": [ { "components": [ { "type": "Probe" } ] },
        { "components": [ { "type": "Probe", "other": "#ghost" } ] } ] })"),
              "");
    EXPECT_EQ(Engine::instance().activeScene(), &main);
    // Inside the frame loop too: the fault is kept for the host, and the old scene goes on.
    Engine::instance().loadScene("Broken");
    // loadScene only asks for the change; the step carries it out. The fault therefore cannot
    // reach the caller as an exception and is read from sceneError() instead.
    Engine::instance().step(1 / 30.f);
    EXPECT_NE(Engine::instance().sceneError().find("broken.json: objects[1].components[0].other"),
              std::string::npos);
    // With the journal emptied, one more step must give exactly frame and late. A create, enable
    // or start here would mean that the old scene had been rebuilt, and a disable that it had been
    // partly taken down.
    clearJournal();
    Engine::instance().step(1 / 30.f);
    EXPECT_EQ(Engine::instance().activeScene(), &main);
    EXPECT_EQ(journal(), (std::vector<std::string>{"main.frame", "main.late"}));
}

TEST_F(SceneFiles, LoadOfFiveThousandObjectsBuildsThemAll) {
    // One entry with "repeat" stands for all 5000 items, each with its own Probe, so the file
    // stays small while the tree is large.
    write("big.json", R"({ "scene": "Big", "objects": [ { "name": "Root", "children": [
        { "name": "Item{i}", "repeat": 5000, "components": [ { "type": "Probe", "label": "i" } ] } ] } ] })");
    Scene& s = Engine::instance().loadSceneNow("Big");
    EXPECT_EQ(s.roots()[0]->childCount(), 5000u);
}

}  // namespace qelt::test
