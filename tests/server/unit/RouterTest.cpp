/*
 * Checks how a request is matched to a route and how a refusal becomes a response. Routes are
 * added first; a match then yields either a route or a refusal, with the allowed methods listed
 * when only the method was wrong.
 */
#include "server/Router.h"
#include "server/HttpMessage.h"

#include <gtest/gtest.h>

TEST(RouterTest, ARequestFindsItsRouteOrA404OrA405NamingTheMethodsTaken) {
    server::Router router;
    using Route = server::Router::Route;
    Route exact;
    exact.path = "/media/";
    Route prefix;
    prefix.path = "/media/";
    prefix.prefix = true;
    // The number only marks this route, so the test can tell which of the two routes with the same
    // path was chosen.
    prefix.metric = 2;
    Route upload;
    upload.path = "/up";
    upload.kind = Route::Kind::Post;
    router.add(exact);
    router.add(prefix);
    router.add(upload);
    auto match = [&](std::string method, std::string path) {
        server::Request r;
        r.method = std::move(method);
        r.path = std::move(path);
        return router.match(r);
    };
    // The route without the prefix flag takes only the path /media/ itself, so this longer path
    // must go to the second one, although it was added later.
    EXPECT_EQ(match("GET", "/media/abc.mp3").route->metric, 2u);
    EXPECT_FALSE(match("HEAD", "/media/abc.mp3").refusal);
    EXPECT_EQ(match("GET", "/nothing").refusal->status, 404);
    const auto wrong = match("POST", "/media/x");
    EXPECT_EQ(wrong.refusal->status, 405);
    EXPECT_EQ(wrong.allow, "GET, HEAD");
    EXPECT_EQ(match("GET", "/up").allow, "POST");
    EXPECT_FALSE(match("POST", "/up").refusal);
}

TEST(RefusalTest, ARefusalIsAnsweredAsOneLineWithItsWait) {
    const server::Response r =
        server::Refusal{429, "There are too many requests from your address; slow down.",
                        std::chrono::seconds(3)}
            .toResponse();
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.body, "Error: There are too many requests from your address; slow down.\n");
    EXPECT_EQ(r.header("Retry-After"), "3");
    const server::Refusal plain{400, "No.", {}};
    // Without a wait the header is absent, and looking it up gives an empty string.
    EXPECT_EQ(plain.toResponse().header("Retry-After"), "");
}
