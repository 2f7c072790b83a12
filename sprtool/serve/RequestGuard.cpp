/*
 * Pure string checks on request values. IsLoopbackHost strips the port and lowercases the name. It
 * then accepts the optional listen host, localhost names, [::1] or a dotted IPv4 address in 127/8.
 * IsPlainSpriteName rejects names that could leave the folder or reach hidden files.
 */
#include "sprtool/serve/RequestGuard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    // Each char goes through unsigned char so tolower gets a value it accepts for bytes above 127.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) {
        return std::tolower(c);
    });
    return lowered;
}

// The host without its port: "[::1]:8000" -> "[::1]", "localhost:80" -> "localhost".
std::string_view WithoutPort(std::string_view host)
{
    // A bracketed IPv6 host must close its bracket and be followed by nothing or a colon; "[::1]x"
    // gives an empty result, which the caller refuses.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos)
            return {};
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return {};
        return host.substr(0, close + 1);
    }
    // An unbracketed host must have only digits after its first colon, so "::1" without brackets
    // gives an empty result.
    const std::size_t colon = host.find(':');
    if (colon == std::string_view::npos)
        return host;
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    return host.substr(0, colon);
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

bool IsLoopbackHost(std::string_view host, std::string_view alsoAllowed)
{
    const std::string name = Lowered(WithoutPort(host));
    // An empty or malformed Host is refused before anything is compared.
    if (name.empty())
        return false;
    // Both sides are lowered, and the Host is compared without its port: Host "My.Box:8000"
    // matches alsoAllowed "my.box".
    if (!alsoAllowed.empty() && name == Lowered(alsoAllowed))
        return true;
    if (name == "localhost" || EndsWith(name, ".localhost") || name == "[::1]")
        return true;
    // Only a dotted address parses: a name such as 127.0.0.1.example.com does not.
    in_addr address{};
    return inet_pton(AF_INET, name.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool IsPlainSpriteName(std::string_view name)
{
    // The leading-dot rule also refuses "." and "..".
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}
