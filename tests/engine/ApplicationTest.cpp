#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "support/TestFolder.h"

namespace qelt::test {
namespace fs = std::filesystem;

// The storage's default is the home folder: $HOME when it is an absolute path; unset, empty or relative
// (a service, `env -i`), the account's own, never the folder the app happens to be started from.
TEST(HomeFolder, IsAnAbsoluteHomeElseTheAccountsOwn) {
    const char* was = std::getenv("HOME");
    const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    const std::string account = ::getpwuid(::getuid())->pw_dir;
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"/srv/someone", "/srv/someone"}, {std::nullopt, account}, {"", account}, {"relative/home", account}};
    for (const auto& [home, expected] : cases) {
        if (home)
            ::setenv("HOME", home->c_str(), 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(Application::homeFolder(), expected) << "HOME=" << home.value_or("(unset)");
    }
    if (saved)
        ::setenv("HOME", saved->c_str(), 1);
    else
        ::unsetenv("HOME");
}

// A stand-in xdg-open on PATH that writes the arguments it was given, one a line.
class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = freshTestFolder("open-url-");
        fs::create_directories(dir / "bin");
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        Log::clear();
        ApplicationSettings settings;
        settings.openUrls = true;
        Application::configure(settings);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    void installOpener() {
        const fs::path opener = dir / "bin/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (dir / "args.tmp").string()
                              << "\"\nmv \"" << (dir / "args.tmp").string() << "\" \""
                              << (dir / "args").string() << "\"\n";
        fs::permissions(opener, fs::perms::owner_all);
        setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
    }
    // What the opener was given; empty if it never ran.
    std::string argsSeen() {
        for (int i = 0; i < 1000 && !fs::exists(dir / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string oldPath;
};

TEST_F(OpenUrlTest, TheAddressIsOneArgumentNoShellSees) {
    installOpener();
    const std::string url =
        "https://qelt.test/p?a=1&b=$(touch " + (dir / "ran").string() + ");echo `id` 'q' \"x\"";
    Application::openUrl(url);
    EXPECT_EQ(argsSeen(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "ran"));
    EXPECT_EQ(Application::openedUrls(), std::vector<std::string>{url});
}

TEST_F(OpenUrlTest, WithoutAnOpenerTheAddressIsLogged) {
    setenv("PATH", (dir / "bin").string().c_str(), 1);  // holds no xdg-open
    Application::openUrl("https://qelt.test/p");
    EXPECT_TRUE(Log::contains("cannot open web address: xdg-open is not available: https://qelt.test/p"));
}

}  // namespace qelt::test
