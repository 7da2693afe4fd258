/*
 * Implements the VISA calls over an installed Backend, keeping one table of resource managers,
 * sessions and find lists keyed by handles from a single counter. viOpenDefaultRM makes a manager.
 * viFindRsrc filters the backend's names through the wildcard matcher and keeps the matches for
 * viFindNext. viOpen asks the backend for a Connection and files it under a new session handle.
 * The read, write, clear and USB control calls look that session up and forward to its Connection.
 * Installing a backend drops every handle, and closing a manager drops what was opened through it.
 */
#include "platform/visa/visa.h"

#include "platform/visa/Backend.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

namespace platform::visa {

namespace {

// Records the manager it was opened through so viClose on that manager can find it; erasing the
// entry destroys the owned Connection.
struct Session {
    ViSession manager = VI_NULL;
    std::unique_ptr<Connection> connection;
};

// Names are kept in the backend's order, and next indexes the one viFindNext hands out.
struct FindList {
    ViSession manager = VI_NULL;
    std::vector<std::string> names;
    std::size_t next = 0;
};

// Handles are drawn from one counter, so a stale handle never names a newer object.
struct State {
    std::unique_ptr<Backend> backend;
    // Starts at 1 so no handle equals VI_NULL; it is not reset when a backend is installed, so
    // handles from before stay unknown.
    ViUInt32 nextHandle = 1;
    // Only the key is consulted; every stored value is true.
    std::map<ViSession, bool> managers;
    std::map<ViSession, Session> sessions;
    std::map<ViFindList, FindList> findLists;
};

State& state() {
    static State s;
    return s;
}

ViUInt32 newHandle() {
    return state().nextHandle++;
}

// Truncates to VI_FIND_BUFLEN - 1 characters and always ends with a NUL: a 300-character name is
// stored as its first 255 characters plus '\0'.
void copyName(const std::string& name, ViChar* desc) {
    const std::size_t n = std::min<std::size_t>(name.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(desc, name.data(), n);
    desc[n] = '\0';
}

// Returns null for unknown handles, including manager and find-list handles, so session calls on
// them give VI_ERROR_INV_OBJECT.
Connection* session(ViSession vi) {
    auto it = state().sessions.find(vi);
    return it == state().sessions.end() ? nullptr : it->second.connection.get();
}

// One item of an expression: a single character, any character, or a set.
struct Item {
    enum Kind { Literal, Any, Set } kind = Literal;
    char ch = 0;
    std::string set;
    bool negated = false;
    // Comparison ignores case on both sides; a set of "0-9x" matches 'X' through its literal 'x'.
    bool matches(char c) const {
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        switch (kind) {
            case Any:
                return true;
            case Literal:
                return std::tolower(static_cast<unsigned char>(ch)) == lc;
            case Set: {
                bool in = false;
                for (std::size_t i = 0; i < set.size(); ++i) {
                    // A range needs a character on each side of '-', so in "a-" both characters
                    // are literals.
                    if (i + 2 < set.size() && set[i + 1] == '-') {
                        const char lo =
                            static_cast<char>(std::tolower(static_cast<unsigned char>(set[i])));
                        const char hi =
                            static_cast<char>(std::tolower(static_cast<unsigned char>(set[i + 2])));
                        in = in || (lc >= lo && lc <= hi);
                        i += 2;
                    } else {
                        in = in || std::tolower(static_cast<unsigned char>(set[i])) == lc;
                    }
                }
                // Negation flips the membership result.
                return in != negated;
            }
        }
        return false;
    }
};

struct Token {
    Item item;
    // min is 0 for '*' and 1 for '+'.
    int min = 1;
    bool unbounded = false;
};

// '?' is any character, "[...]" a set (a leading '^' negates it), '\' takes the next character
// literally, and a following '*' or '+' repeats the item. Fails on an unclosed '[' or a repeat
// with no item, including a second repeat such as "a**".
bool parse(const std::string& e, std::vector<Token>& out) {
    for (std::size_t i = 0; i < e.size(); ++i) {
        Token t;
        if (e[i] == '?') {
            t.item.kind = Item::Any;
        } else if (e[i] == '[') {
            const std::size_t close = e.find(']', i + 1);
            if (close == std::string::npos) return false;
            t.item.kind = Item::Set;
            std::string body = e.substr(i + 1, close - i - 1);
            if (!body.empty() && body[0] == '^') {
                t.item.negated = true;
                body.erase(0, 1);
            }
            t.item.set = body;
            i = close;
        } else if (e[i] == '*' || e[i] == '+') {
            return false;  // a repeat with nothing before it
        } else {
            // A trailing backslash stays a literal backslash.
            if (e[i] == '\\' && i + 1 < e.size()) ++i;
            t.item.ch = e[i];
        }
        if (i + 1 < e.size() && (e[i + 1] == '*' || e[i + 1] == '+')) {
            t.min = e[i + 1] == '*' ? 0 : 1;
            t.unbounded = true;
            ++i;
        }
        out.push_back(t);
    }
    return true;
}

// Greedy backtracking: a repeat first counts the longest run it can take, then tries the rest from
// that length down to min. For "a*b" on "aab", the run is 2, and the rest "b" matches at index 2.
bool matchFrom(const std::vector<Token>& tokens, std::size_t ti, const std::string& s,
               std::size_t si) {
    // The whole name must be consumed; a matching prefix is not enough.
    if (ti == tokens.size()) return si == s.size();
    const Token& t = tokens[ti];
    if (!t.unbounded) {
        return si < s.size() && t.item.matches(s[si]) && matchFrom(tokens, ti + 1, s, si + 1);
    }
    std::size_t run = 0;
    while (si + run < s.size() && t.item.matches(s[si + run]))
        ++run;
    // Counts take from run down to min inclusive; the post-decrement avoids underflow when min is
    // 0.
    for (std::size_t take = run + 1; take-- > static_cast<std::size_t>(t.min);) {
        if (matchFrom(tokens, ti + 1, s, si + take)) return true;
    }
    return false;
}

}  // namespace

void InstallBackend(std::unique_ptr<Backend> backend) {
    State& s = state();
    // Clearing sessions first destroys their Connections before the old backend is replaced.
    s.sessions.clear();
    s.findLists.clear();
    s.managers.clear();
    s.backend = std::move(backend);
}

Backend* CurrentBackend() {
    return state().backend.get();
}

bool MatchResourceExpression(const std::string& expression, const std::string& name) {
    std::vector<Token> tokens;
    return parse(expression, tokens) && matchFrom(tokens, 0, name, 0);
}

}  // namespace platform::visa

using platform::visa::state;

// Cleared first so any failure leaves VI_NULL.
ViStatus viOpenDefaultRM(ViSession* rm) {
    if (!rm) return VI_ERROR_INV_PARAMETER;
    *rm = VI_NULL;
    if (!state().backend) return VI_ERROR_LIBRARY_NFOUND;
    *rm = platform::visa::newHandle();
    state().managers[*rm] = true;
    return VI_SUCCESS;
}

ViStatus viFindRsrc(ViSession rm, const ViChar* expr, ViFindList* list, ViUInt32* count,
                    ViChar desc[VI_FIND_BUFLEN]) {
    // Outputs are cleared first, so every failure leaves count 0, no list and an empty name.
    if (count) *count = 0;
    if (list) *list = VI_NULL;
    if (desc) desc[0] = '\0';
    if (!state().backend) return VI_ERROR_LIBRARY_NFOUND;
    if (!state().managers.count(rm)) return VI_ERROR_INV_OBJECT;
    if (!expr) return VI_ERROR_INV_EXPR;
    std::vector<platform::visa::Token> tokens;
    if (!platform::visa::parse(expr, tokens)) return VI_ERROR_INV_EXPR;

    std::vector<std::string> all;
    // A failing status from the backend is passed through unchanged.
    const ViStatus st = state().backend->list(all);
    if (ViFailed(st)) return st;
    std::vector<std::string> found;
    for (const std::string& n : all)
        if (platform::visa::matchFrom(tokens, 0, n, 0)) found.push_back(n);
    if (found.empty()) return VI_ERROR_RSRC_NFOUND;

    if (count) *count = static_cast<ViUInt32>(found.size());
    if (desc) platform::visa::copyName(found[0], desc);
    // With a null list pointer the matches are dropped and no handle is made.
    if (list) {
        *list = platform::visa::newHandle();
        // next starts at 1 because names[0] was already returned through desc.
        state().findLists[*list] = {rm, std::move(found), 1};
    }
    return VI_SUCCESS;
}

ViStatus viFindNext(ViFindList list, ViChar desc[VI_FIND_BUFLEN]) {
    auto it = state().findLists.find(list);
    if (it == state().findLists.end()) return VI_ERROR_INV_OBJECT;
    platform::visa::FindList& f = it->second;
    // Running past the end does not close the list; it stays until viClose.
    if (f.next >= f.names.size()) return VI_ERROR_RSRC_NFOUND;
    if (desc) platform::visa::copyName(f.names[f.next], desc);
    ++f.next;
    return VI_SUCCESS;
}

// The access mode is ignored.
ViStatus viOpen(ViSession rm, const ViChar* name, ViAccessMode, ViUInt32 openTimeoutMs,
                ViSession* vi) {
    if (vi) *vi = VI_NULL;
    if (!state().backend) return VI_ERROR_LIBRARY_NFOUND;
    if (!state().managers.count(rm)) return VI_ERROR_INV_OBJECT;
    if (!name || !vi) return VI_ERROR_INV_PARAMETER;
    std::unique_ptr<platform::visa::Connection> c;
    const ViStatus st = state().backend->open(name, openTimeoutMs, c);
    if (ViFailed(st)) return st;
    // A backend that succeeds without a connection is treated as not found.
    if (!c) return VI_ERROR_RSRC_NFOUND;
    *vi = platform::visa::newHandle();
    state().sessions[*vi] = {rm, std::move(c)};
    // Returns the backend's status, so a non-failing code other than VI_SUCCESS reaches the
    // caller.
    return st;
}

ViStatus viClose(ViObject obj) {
    auto& s = state();
    // Handles are unique across all maps, so at most one erase succeeds; sessions and find lists
    // are checked before managers.
    if (s.sessions.erase(obj) || s.findLists.erase(obj)) return VI_SUCCESS;
    if (s.managers.erase(obj)) {
        // Closing a manager closes what was opened through it, so a caller that drops its
        // manager does not leave a device held.
        std::erase_if(s.sessions, [obj](const auto& e) { return e.second.manager == obj; });
        std::erase_if(s.findLists, [obj](const auto& e) { return e.second.manager == obj; });
        return VI_SUCCESS;
    }
    return VI_ERROR_INV_OBJECT;
}

ViStatus viVPrintf(ViSession vi, const ViChar* text) {
    platform::visa::Connection* c = platform::visa::session(vi);
    if (!c) return VI_ERROR_INV_OBJECT;
    if (!text) return VI_ERROR_INV_PARAMETER;
    return c->write(text, std::strlen(text));
}

ViStatus viVScanf(ViSession vi, const ViChar* format, ViChar* buffer, ViUInt32 bufferSize) {
    if (buffer && bufferSize) buffer[0] = '\0';
    platform::visa::Connection* c = platform::visa::session(vi);
    if (!c) return VI_ERROR_INV_OBJECT;
    // Only "%t" is accepted; any other format gives VI_ERROR_NSUP_OPER.
    if (!format || std::strcmp(format, "%t") != 0) return VI_ERROR_NSUP_OPER;
    if (!buffer || bufferSize == 0) return VI_ERROR_USER_BUF;
    std::size_t got = 0;
    const ViStatus st = c->read(buffer, bufferSize, &got);
    // With bufferSize 10 and a 10-character reply, got is 10 and no NUL is written.
    if (got < bufferSize) buffer[got] = '\0';
    return st;
}

ViStatus viClear(ViSession vi) {
    platform::visa::Connection* c = platform::visa::session(vi);
    if (!c) return VI_ERROR_INV_OBJECT;
    return c->clear();
}

ViStatus viUsbControlOut(ViSession vi, ViInt16 requestType, ViInt16 request, ViUInt16 value,
                         ViUInt16 index, ViUInt16 length, const ViByte* data) {
    platform::visa::Connection* c = platform::visa::session(vi);
    if (!c) return VI_ERROR_INV_OBJECT;
    if (length && !data) return VI_ERROR_USER_BUF;
    // Request type and request are narrowed to their low 8 bits.
    return c->controlOut(static_cast<std::uint8_t>(requestType), static_cast<std::uint8_t>(request),
                         value, index, data, length);
}

ViStatus viUsbControlIn(ViSession vi, ViInt16 requestType, ViInt16 request, ViUInt16 value,
                        ViUInt16 index, ViUInt16 length, ViByte* buffer, ViUInt16* returned) {
    if (returned) *returned = 0;
    platform::visa::Connection* c = platform::visa::session(vi);
    if (!c) return VI_ERROR_INV_OBJECT;
    if (length && !buffer) return VI_ERROR_USER_BUF;
    ViUInt16 got = 0;
    const ViStatus st =
        c->controlIn(static_cast<std::uint8_t>(requestType), static_cast<std::uint8_t>(request),
                     value, index, buffer, length, &got);
    // Clamped to length, so a count above the buffer size reported by the backend is never passed
    // on.
    if (returned) *returned = std::min(got, length);
    return st;
}
