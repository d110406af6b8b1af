/*
 * Picks a route by path alone and only then holds the request's method against its kind, so a
 * known path with the wrong method gets 405 and not 404.
 */
#include "server/Router.h"

namespace server {

const Router::Route* Router::find(std::string_view path) const {
    const Route* best = nullptr;
    for (const Route& r : _routes) {
        // An exact match ends the search at once, even if a prefix matched earlier. The pointer
        // leads into _routes, so a later add may invalidate it.
        if (!r.prefix && r.path == path)
            return &r;
        // Among prefixes the longer wins: "/a/b" beats "/a" for "/a/b/c", in whatever order they
        // were added.
        if (r.prefix && path.substr(0, r.path.size()) == r.path &&
            (!best || best->path.size() < r.path.size()))
            best = &r;
    }
    return best;
}

Router::Match Router::match(const Request& req) const {
    Match m;
    m.route = find(req.path);
    if (!m.route) {
        m.refusal = Refusal{404, "There is nothing at this address.", {}};
        return m;
    }
    const bool post = m.route->kind == Route::Kind::Post;
    const bool isGet = req.method == "GET" || req.method == "HEAD";
    // The route stays set beside a 405, so callers must look at refusal to know whether to serve.
    if (post ? req.method != "POST" : !isGet) {
        m.refusal = Refusal{405, "This address does not take " + req.method + " requests.", {}};
        m.allow = post ? "POST" : "GET, HEAD";
    }
    return m;
}

} // namespace server
