#include "host/database/ConnectionText.h"

namespace orvane {

namespace {
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}
}  // namespace

Engine EngineOf(std::string_view connect_string) {
    return starts_with_ignoring_case(connect_string, "postgresql://") ||
                   starts_with_ignoring_case(connect_string, "postgres://")
               ? Engine::Postgres
               : Engine::Sqlite;
}

std::string Redacted(std::string_view connect_string) {
    std::string text(connect_string);
    if (EngineOf(text) != Engine::Postgres)
        return text;
    // postgresql://user:password@host/...: the user information ends at the last "@" before
    // the path; the password is what follows its first ":".
    const size_t authority = text.find("://") + 3;
    const size_t path = text.find_first_of("/?", authority);
    const size_t at = text.rfind('@', path == std::string::npos ? std::string::npos : path);
    if (at != std::string::npos && at >= authority) {
        const size_t colon = text.find(':', authority);
        if (colon != std::string::npos && colon < at)
            text.replace(colon + 1, at - colon - 1, "***");
    }
    // A password given as a query parameter is hidden as well.
    for (size_t key = text.find("password="); key != std::string::npos;
         key = text.find("password=", key + 1)) {
        const size_t value = key + 9;
        const size_t end = text.find('&', value);
        text.replace(value, (end == std::string::npos ? text.size() : end) - value, "***");
    }
    return text;
}

}  // namespace orvane
