#pragma once
// A value crossing the Java bridge: null, a boolean, an integer, a string, a string array or an
// object. On the desktop an object is its class name and one text of state (a file's path).
#include <string>
#include <vector>

namespace qelt {

struct JavaValue {
    enum class Kind { Null, Bool, Int, String, Strings, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    int integer = 0;
    std::string text;                // String; Object: its state
    std::vector<std::string> texts;  // Strings
    std::string className;           // Object

    static JavaValue null() { return {}; }
    static JavaValue of(bool b) {
        JavaValue v;
        v.kind = Kind::Bool;
        v.boolean = b;
        return v;
    }
    static JavaValue of(int i) {
        JavaValue v;
        v.kind = Kind::Int;
        v.integer = i;
        return v;
    }
    static JavaValue of(std::string s) {
        JavaValue v;
        v.kind = Kind::String;
        v.text = std::move(s);
        return v;
    }
    static JavaValue of(const char* s) { return of(std::string(s)); }
    static JavaValue of(std::vector<std::string> list) {
        JavaValue v;
        v.kind = Kind::Strings;
        v.texts = std::move(list);
        return v;
    }
    static JavaValue object(std::string cls, std::string state) {
        JavaValue v;
        v.kind = Kind::Object;
        v.className = std::move(cls);
        v.text = std::move(state);
        return v;
    }
    bool isNull() const { return kind == Kind::Null; }
};

}  // namespace qelt
