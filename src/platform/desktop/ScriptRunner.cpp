/*
 * Turns script text into calls on a Harness and holds the start-up steps of headless runs.
 * forEachStep splits the text into lines, parseLine checks each step, and a callback receives it
 * at once; no list of steps is kept. checkScript passes a callback that does nothing, and
 * runScript makes that pass first, so a mistake on the last line is found before the first step
 * acts. prepareHeadless fills the HarnessOptions and so comes before the Harness is built,
 * startAndRunScript after.
 */
#include "platform/desktop/ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/desktop/Commands.h"
#include "platform/desktop/Harness.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/FileKind.h"

namespace qelt {
namespace {

// `number` is set for wait and frames alone; the other verbs use `rest`.
struct Step {
    std::string verb;
    std::string rest;
    double number = 0;
};

// A day of app time, and as many frames as a day at 240 fps: beyond that a number is a typo, and
// a frame count must stay exact when it becomes a whole number.
constexpr double kMaxWaitSeconds = 86'400;
constexpr double kMaxFrames = 86'400.0 * 240;

// The whole text must be used up: "1.5" passes, "1.5s" stops at the 's' and fails, and so does
// empty text. from_chars ignores the locale and takes no leading blank or plus sign.
bool parseNumber(const std::string& text, double& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parseLine(const std::string& raw, int lineNo, Step& step, std::string& error) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Only the first space splits, so "call A.B x y" keeps "A.B x y" in `rest`. A line that starts
    // with a space gets an empty verb and is refused as unknown.
    size_t space = line.find(' ');
    step.verb = line.substr(0, space);
    step.rest = space == std::string::npos ? "" : line.substr(space + 1);
    auto bad = [&](const std::string& why) {
        error = "script line " + std::to_string(lineNo) + ": " + why + ": " + raw;
        return false;
    };
    if (step.verb == "wait") {
        if (!parseNumber(step.rest, step.number)) return bad("expected a number");
        // Written as a negated range because from_chars accepts "nan", which fails both
        // comparisons and so is refused.
        if (!(step.number >= 0 && step.number <= kMaxWaitSeconds))
            return bad("seconds out of range (0 to 86400)");
        return true;
    }
    if (step.verb == "frames") {
        if (!parseNumber(step.rest, step.number)) return bad("expected a number");
        if (!(step.number >= 0 && step.number <= kMaxFrames) || step.number != std::floor(step.number))
            return bad("expected a whole number of frames from 0 to 20736000");
        return true;
    }
    if (step.verb == "press" || step.verb == "call" || step.verb == "screenshot") {
        if (step.rest.empty()) return bad("missing its argument");
        // The dot must come before the first space: "call Shop 1.5" is refused although its
        // argument has one.
        if (step.verb == "call" && step.rest.substr(0, step.rest.find(' ')).find('.') == std::string::npos)
            return bad("expected TYPE.OPERATION");
        return true;
    }
    if (step.verb == "key") {
        if (step.rest != "back") return bad("only \"key back\" is known");
        return true;
    }
    if (step.verb == "type") return true;
    return bad("unknown step \"" + step.verb + "\"");
}

template <class F>
bool forEachStep(const std::string& text, std::string& error, F&& fn) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Skipped lines are counted too, so the number in a message matches the file.
        ++lineNo;
        if (line.find_first_not_of(" \t\r") == std::string::npos ||
            line[line.find_first_not_of(" \t")] == '#')
            continue;
        Step step;
        if (!parseLine(line, lineNo, step, error)) return false;
        fn(step);
    }
    return true;
}

}  // namespace

bool checkScript(const std::string& scriptText, std::string& error) {
    return forEachStep(scriptText, error, [](const Step&) {});
}

bool readScriptFile(const std::string& path, std::string& scriptText, std::string& error) {
    // Asked before opening, since on Linux a folder can open as a stream and would then read as an
    // empty script.
    if (std::string kind = notARegularFile(path); !kind.empty()) {
        error = "cannot read script: " + kind + ": " + path;
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot read script: " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    scriptText = ss.str();
    return checkScript(scriptText, error);
}

bool runScript(Harness& h, const std::string& scriptText, std::string& error) {
    if (!checkScript(scriptText, error)) return false;
    return forEachStep(scriptText, error, [&h](const Step& s) {
        if (s.verb == "wait") {
            h.wait(s.number);
        } else if (s.verb == "frames") {
            // The cast is exact: parseLine lets through only whole numbers up to 20,736,000, which
            // fit an int.
            h.frames(static_cast<int>(s.number));
        } else if (s.verb == "press") {
            h.press(s.rest);
        } else if (s.verb == "call") {
            size_t space = s.rest.find(' ');
            h.call(s.rest.substr(0, space), space == std::string::npos ? "" : s.rest.substr(space + 1));
        } else if (s.verb == "key") {
            h.keyBack();
        } else if (s.verb == "type") {
            h.type(s.rest);
        } else if (s.verb == "screenshot") {
            h.screenshot(s.rest);
        }
    });
}

int prepareHeadless(const char* command, const std::string& scriptPath, const std::string& storage,
                    std::string& scriptText, HarnessOptions& ho) {
    std::string error;
    if (!scriptPath.empty() && !readScriptFile(scriptPath, scriptText, error)) {
        std::cerr << command << ": " << error << "\n";
        return kExitUsage;
    }
    ho.storage = storage.empty() ? HarnessOptions::defaultStorage() : storage;
    if (!HarnessOptions::prepareStorage(ho.storage, error)) {
        std::cerr << command << ": " << error << "\n";
        return kExitStorage;
    }
    return kExitOk;
}

int startAndRunScript(const char* command, Harness& h, const std::string& scriptText, int frames) {
    try {
        // Only a broken splash ends the run here; a caller that cares about later scenes asks the
        // engine afterwards.
        h.start("Splash");
    } catch (const SceneError& e) {
        std::cerr << command << ": broken scene: " << e.what() << "\n";
        return kExitBrokenScene;
    }
    // The script was checked when it was read.
    std::string error;
    if (!scriptText.empty()) runScript(h, scriptText, error);
    h.frames(frames);
    return kExitOk;
}

}  // namespace qelt
