#pragma once

#include <string>

#include <httplib.h>

class ChangeFeed;
class SpriteCatalog;

// The preview's HTTP side: the viewer page at the root (taking the view
// page's address), the index and each sprite's data as JSON, and the change
// stream (Server-Sent Events). Every request whose Host is not this machine's
// loopback (or `listenHost`, when the server was told to listen there) is
// refused, so a page of another site cannot read the sprites by rebinding its
// name; nothing but these four answers exists, so no path reaches a file.
void AddPreviewRoutes(httplib::Server& server, SpriteCatalog& catalog, ChangeFeed& feed, const std::string& listenHost);

// The served page: the view page's template with no data in it, told to
// fetch from the server.
std::string ServedViewerPage();
