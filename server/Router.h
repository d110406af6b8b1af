#pragma once

#include "server/HttpMessage.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

/// Where a request goes: a handler by exact path or by path prefix, for GET and HEAD (answered on the
/// connection's thread, or on a worker when it may block) or for POST with a body.
class Router {
public:
    using Handler = std::function<Response(const Request&)>;
    /// Opens a sink for a request's body, or answers at once (a refusal) before any body is read.
    using BodyHandler = std::function<std::variant<Response, std::unique_ptr<BodySink>>(const Request&)>;

    struct Route {
        enum class Kind { Get, GetBlocking, Post };
        Kind kind = Kind::Get;
        std::string path;
        bool prefix = false; ///< every path that starts with `path`
        Handler handler;
        BodyHandler bodyHandler;
        std::size_t maxBodyBytes = 0; ///< POST only
        std::size_t metric = 0;       ///< the route's label in the metrics
    };

    /// What a request finds: its route, or a refusal (404, or 405 with the methods to put in Allow).
    struct Match {
        const Route* route = nullptr;
        std::optional<Refusal> refusal;
        std::string allow; ///< with a 405
    };

    void add(Route route) { _routes.push_back(std::move(route)); }
    Route& last() { return _routes.back(); }
    /// The route of an exact path, else of the longest prefix.
    const Route* find(std::string_view path) const;
    Match match(const Request& req) const;

private:
    std::vector<Route> _routes;
};

} // namespace server
