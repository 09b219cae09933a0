#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>

namespace qelt::test {

struct Result {
    int status;
    std::string out;
};

// Runs the built `qelt` with a shell-free argument list, capturing stdout (stderr joined in).
Result qelt(const std::string& args) {
    std::string command = std::string("\"") + QELT_BINARY + "\" " + args + " 2>&1";
    Result r{0, ""};
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) r.out.append(buf.data(), n);
    int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string freshStorage(const std::string& name) {
    auto dir = std::filesystem::path(QELT_TEST_TMP) / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(CommandLine, HelpListsTheCommands) {
    Result r = qelt("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("run"), std::string::npos);
}

TEST(CommandLine, HeadlessRunPrintsTheStartUpLog) {
    std::string storage = freshStorage("cli-run");
    Result r = qelt("run --headless --storage \"" + storage + "\" --frames 600");
    EXPECT_EQ(r.status, 0);
    size_t ads = r.out.find("Ads Cmt Admob int");
    size_t path = r.out.find("APPLICATIONPATH:::::::::" + storage + "/Android/data/");
    size_t done = r.out.find("\nDONE\n");
    ASSERT_NE(ads, std::string::npos) << r.out;
    ASSERT_NE(path, std::string::npos) << r.out;
    EXPECT_NE(done, std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(storage + "/Corvatel_qelt"));
    Result again = qelt("run --headless --storage \"" + storage + "\" --frames 600");
    EXPECT_EQ(again.out.find("\nDONE\n"), std::string::npos);
}

TEST(CommandLine, SameSeedSameLog) {
    std::string a = freshStorage("cli-seed-a"), b = freshStorage("cli-seed-b");
    Result first = qelt("run --headless --seed 3 --storage \"" + a + "\" --frames 150");
    Result second = qelt("run --headless --seed 3 --storage \"" + b + "\" --frames 150");
    // The storage path appears in the log; compare with it taken out.
    auto strip = [](std::string s, const std::string& dir) {
        for (size_t at; (at = s.find(dir)) != std::string::npos;) s.erase(at, dir.size());
        return s;
    };
    EXPECT_EQ(strip(first.out, a), strip(second.out, b));
}

TEST(CommandLine, BadInputSaysWhatIsWrongAndExitsNonZero) {
    std::string storage = freshStorage("cli-bad");
    std::string script = storage + "/bad.txt";
    std::ofstream(script) << "frames 3\njump high\n";
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"run --headless --storage \"" + storage + "\" --script \"" + script + "\"",
         "script line 2: unknown step"},
        {"run --headless --storage \"" + storage + "\" --script /nonexistent/s.txt", "cannot read script"},
        {"run --headless --fps 0", "--fps"},
        {"frobnicate", "frobnicate"},
    };
    for (auto& c : cases) {
        Result r = qelt(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

}  // namespace qelt::test
