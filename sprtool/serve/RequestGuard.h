#pragma once

#include <string_view>

// What the preview server accepts from a request before looking further.

// Whether a Host header names this machine's loopback: localhost (or a name
// under .localhost), 127.x.x.x or [::1], with or without a port. A page of
// another site that rebinds its own name to 127.0.0.1 sends that name, so it
// is refused. `alsoAllowed` is the address the server was told to listen on
// (empty for none).
bool IsLoopbackHost(std::string_view host, std::string_view alsoAllowed = {});

// Whether a requested sprite name is one plain file name: not empty, no
// folder separator, not "." or "..", no NUL and no leading dot (hidden files
// and the build's records are never served).
bool IsPlainSpriteName(std::string_view name);
