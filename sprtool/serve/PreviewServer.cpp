/*
 * Builds the served page once from the viewer's templates and registers the routes on a
 * cpp-httplib server. A pre-routing hook runs before every route: it refuses any Host that is
 * neither loopback nor the given listen host, and puts no-store and nosniff headers on the rest.
 * The JSON routes check their query parameters before asking the catalog. Their answers go through
 * a content provider so the library does not compress them. The event route keeps a per-connection
 * counter into the ChangeFeed and writes Server-Sent Events as the feed yields messages.
 */
#include "sprtool/serve/PreviewServer.h"

#include <memory>

#include "sprtool/inspect/ViewerAssets.h"
#include "sprtool/serve/ChangeFeed.h"
#include "sprtool/serve/RequestGuard.h"
#include "sprtool/serve/SpriteCatalog.h"

namespace {

std::string Replace(std::string text, const std::string& marker, const std::string& value)
{
    // Only the first occurrence of the marker is replaced; a missing marker leaves the text as it
    // was.
    const std::size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), value);
    return text;
}

void Refuse(httplib::Response& response, int status, const std::string& reason)
{
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// Sent without compression: the pictures are compressed already, and the
// library's compression of a large unit's data would keep the page waiting
// for seconds (it compresses set content, not content given by length).
void SendAsIs(httplib::Response& response, std::string content, const char* type)
{
    // The shared pointer is copied into the provider lambda, so the body lives as long as the
    // library keeps calling it.
    auto body = std::make_shared<const std::string>(std::move(content));
    response.set_content_provider(body->size(), type,
                                  [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // The library asks for slices by offset and length within
                                      // the size given above, and each is written straight from
                                      // the held string.
                                      return sink.write(body->data() + offset, length);
                                  });
}

} // namespace

std::string ServedViewerPage()
{
    std::string page = Replace(kViewerHtml, "/*@SCRIPT@*/", kViewerScript);
    // A fixed object marking the page as served takes the place of inline sprite data.
    page = Replace(page, "@DATA@", "{\"served\":true}");
    page = Replace(page, "/*@STYLE@*/", kViewerStyle);
    // The page fetches its data and the changes from where it came from, and nowhere else.
    return Replace(page, "default-src 'none';", "default-src 'none'; connect-src 'self';");
}

void AddPreviewRoutes(httplib::Server& server, SpriteCatalog& catalog, ChangeFeed& feed, const std::string& listenHost)
{
    // listenHost is copied into the hook, which outlives this call.
    server.set_pre_routing_handler([listenHost](const httplib::Request& request, httplib::Response& response) {
        if (!IsLoopbackHost(request.get_header_value("Host"), listenHost)) {
            Refuse(response, 403, "this server answers only to requests for this machine");
            // Handled stops the request here, so no route ever runs for a refused Host.
            return httplib::Server::HandlerResponse::Handled;
        }
        // Set on the response the route goes on to fill, so every accepted answer carries them.
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Content-Type-Options", "nosniff");
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Built once at setup and copied into the route, so no request rebuilds it.
    const std::string page = ServedViewerPage();
    server.Get("/", [page](const httplib::Request&, httplib::Response& response) {
        SendAsIs(response, page, "text/html; charset=utf-8");
    });
    // The catalog is captured by reference, so it must outlive the server; IndexJson is called
    // anew for each request.
    server.Get("/index.json", [&catalog](const httplib::Request&, httplib::Response& response) {
        SendAsIs(response, catalog.IndexJson(), "application/json");
    });
    server.Get("/sprite.json", [&catalog](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.get_param_value("file");
        // The check runs before any lookup, so a name with a slash, a leading dot or a NUL never
        // reaches the catalog.
        if (!IsPlainSpriteName(name))
            return Refuse(response, 400, "a sprite is named by its file name alone");
        std::optional<std::string> json = catalog.SpriteJson(name);
        if (!json)
            return Refuse(response, 404, "no sprite of that name here");
        SendAsIs(response, std::move(*json), "application/json");
    });
    server.Get("/action.json", [&catalog](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.get_param_value("file");
        const std::string half = request.get_param_value("half");
        // half must be exactly "0" or "1". A missing parameter reads as empty and is refused with
        // 400 like any other value.
        if (!IsPlainSpriteName(name) || (half != "0" && half != "1"))
            return Refuse(response, 400, "a picture is named by the sprite's file name, an action and half=0 or 1");
        // The action is only looked up among the sprite's own, never used as a path.
        std::optional<std::string> json = catalog.ActionJson(name, request.get_param_value("action"), half == "1",
                                                             request.get_param_value("revision"));
        if (!json)
            return Refuse(response, 404, "no such action in this revision of the sprite");
        SendAsIs(response, std::move(*json), "application/json");
    });
    server.Get("/events", [&feed](const httplib::Request&, httplib::Response& response) {
        // seen starts at the feed's latest number when the request arrives, so a page gets only
        // messages published after it connected. greeted records that the hello chunk went out.
        response.set_chunked_content_provider("text/event-stream", [&feed, seen = feed.Latest(), greeted = false](
                                                                       std::size_t, httplib::DataSink& sink) mutable {
            if (!greeted) {
                greeted = true;
                // Sent as the first chunk, before any wait. retry: 500 asks the browser to
                // reconnect after half a second if the stream drops.
                const std::string hello = "retry: 500\nevent: hello\ndata: {}\n\n";
                return sink.write(hello.data(), hello.size());
            }
            // Blocks this connection's pool thread for up to a second and moves seen on to the
            // latest number.
            const auto news = feed.WaitAfter(seen, std::chrono::milliseconds(1000));
            if (!news) {
                // nullopt means the feed is closed: done finishes the chunked response, and false
                // stops the library from calling again.
                sink.done();
                return false;
            }
            // A comment line now and then finds a closed page out.
            std::string text = news->empty() ? ":\n\n" : "";
            for (const std::string& message : *news)
                text += "event: change\ndata: " + message + "\n\n";
            // A failed write, as to a page that has closed, returns false and ends the stream.
            return sink.write(text.data(), text.size());
        });
    });
}
