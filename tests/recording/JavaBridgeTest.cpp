// The desktop's phone-side classes: the file class on disk, the storage root, the recorded calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/android/JavaBridge.h"
#include "platform/android/JavaObject.h"
#include "platform/engine/Application.h"
#include "recording/RecordingOutput.h"
#include "support/TestFolder.h"

namespace qelt::test {

// The steps share one folder and build on each other: `mkdir` makes `sub`, and the rename of
// `a.mp4` needs that folder as its target.
TEST(JavaBridge, FileClassWorksOnTheFileSystem) {
    const auto dir = freshTestFolder("bridge-");
    JavaObject sub("java/io/File", {JavaValue::of((dir / "sub").string())});
    EXPECT_FALSE(sub.call("exists").boolean);
    EXPECT_TRUE(sub.call("mkdir").boolean);
    EXPECT_FALSE(sub.call("mkdir").boolean);  // already there
    EXPECT_TRUE(sub.call("exists").boolean);
    std::ofstream(dir / "a.mp4") << "x";
    JavaObject a("java/io/File", {JavaValue::of((dir / "a.mp4").string())});
    JavaObject b("java/io/File", {JavaValue::of((dir / "sub/b.mp4").string())});
    EXPECT_TRUE(a.call("renameTo", {b.value()}).boolean);
    EXPECT_TRUE(std::filesystem::exists(dir / "sub/b.mp4"));
    // `b` has a file behind it only because the rename above moved `a.mp4` to its path.
    EXPECT_TRUE(b.call("renameTo", {b.value()}).boolean);  // onto itself: stays in place
    // A method that the class does not carry out has to throw, so a caller cannot take a default
    // value for success.
    EXPECT_THROW(a.call("delete"), std::runtime_error);
}

TEST(JavaBridge, RecordsScannerAndPluginCalls) {
    // The recorded calls are static and outlive a test, so the exact lists compared below need an
    // empty start.
    JavaBridge::reset();
    JavaObject activity(JavaObject::getStatic(JavaBridge::kPlayerClass, "currentActivity"));
    JavaValue context = activity.call("getApplicationContext");
    JavaObject::callStatic(
        JavaBridge::kScannerClass, "scanFile",
        {context, JavaValue::of(std::vector<std::string>{"/s/v.mp4"}), JavaValue::null(), JavaValue::null()});
    JavaObject(JavaBridge::kPluginClass).call("savedVideoPath", {JavaValue::of("file:///s/v.mp4")});
    EXPECT_EQ(JavaBridge::scannedFiles(), std::vector<std::string>{"/s/v.mp4"});
    EXPECT_EQ(JavaBridge::pluginPaths(), std::vector<std::string>{"file:///s/v.mp4"});
}

TEST(RecordingOutput, NamesAndPlacesTheFileAsThePhoneWould) {
    std::tm t{};
    // `tm_year` counts from 1900 and `tm_mon` from 0, so month 2 is March and shows up as `03` in
    // the name.
    t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 3;
    // With -1, `mktime` works out daylight saving for the local zone itself; a fixed value could
    // shift the hour away from the expected `09`.
    t.tm_isdst = -1;
    // `time_t` holds whole seconds here, so the milliseconds are added afterwards; 7 must come out
    // padded as `007`.
    auto when = std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(7);
    EXPECT_EQ(RecordingOutput::fileName(when), "recording_2024_03_05_09_05_03_007.mp4");
    // The app's private part, `Android/data/com.x/files`, is dropped, and the app folder sits
    // directly under `/storage/emulated/0`.
    EXPECT_EQ(RecordingOutput::fullPath("/storage/emulated/0/Android/data/com.x/files", "r.mp4"),
              "/storage/emulated/0/Corvatel_qelt/r.mp4");
}

}  // namespace qelt::test
