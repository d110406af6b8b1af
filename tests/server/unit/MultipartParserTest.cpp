/*
 * Drives MultipartParser the way a caller does: feed() with successive pieces until the body is
 * used up or refused, then finish(), then error() for the reason. The parse() helper collects what
 * the header, data and end callbacks deliver into Part records, and its piece size decides where
 * the body is cut. The remaining tests cover malformed bodies, too many parts, a callback that
 * refuses, and finding the boundary in a Content-Type value.
 */
#include "server/MultipartParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using server::MultipartParser;

namespace {

// What the callbacks reported for one part. `filename` stays unset for a plain field, which is
// different from an empty file name, and `ended` becomes true only through the end callback.
struct Part {
    std::string name;
    std::optional<std::string> filename;
    std::string contentType;
    std::string data;
    bool ended = false;
};

/// Feeds `body` in pieces of `piece` bytes and gathers the parts; returns whether the body parsed.
bool parse(const std::string& boundary, const std::string& body, std::vector<Part>& parts, std::string& error,
           std::size_t piece = 1) {
    MultipartParser parser(
        boundary,
        [&](const server::MultipartPartHeader& h) {
            parts.push_back({h.name, h.filename, h.contentType, "", false});
            return true;
        },
        [&](std::string_view d) {
            // The data of one part may come in several calls, so it is appended. This relies on
            // the header callback having come first, since back() needs a part to exist.
            parts.back().data.append(d);
            return true;
        },
        [&] {
            parts.back().ended = true;
            return true;
        });
    // Feeding stops at the first refusal, and finish() runs only if every piece was accepted; an
    // empty body never enters the loop, so finish() alone judges it. `piece` must be above 0 or
    // the loop would not advance.
    bool ok = true;
    for (std::size_t i = 0; i < body.size() && ok; i += piece)
        ok = parser.feed(body.substr(i, piece));
    ok = ok && parser.finish();
    error = parser.error();
    return ok;
}

const std::string QT_BOUNDARY = "boundary_.oOo._MjI5NTQ=+/OTk2MA==";

// The file's data holds a line break with two dashes and ends in blank lines, to show that only a
// line break followed by the full boundary closes a part. Just the last line break belongs to the
// delimiter; the ones before it are data.
std::string qtStyleBody() {
    return "--" + QT_BOUNDARY +
           "\r\n"
           "Content-Disposition: form-data; name=\"title\"\r\n\r\n"
           "My tune\r\n"
           "--" +
           QT_BOUNDARY +
           "\r\n"
           "Content-Type: application/octet-stream\r\n"
           "Content-Disposition: form-data; name=\"Filedata\"; filename=\"My tune.mp3\"\r\n\r\n"
           "ID3\x03\r\n--not-the-boundary\r\n\r\n"
           "\r\n--" +
           QT_BOUNDARY + "--\r\n";
}

} // namespace

TEST(MultipartParserTest, ReadsTheFieldsAndTheFileWhateverSizeThePiecesArrive) {
    // Pieces of one byte split every delimiter and header line, while 100000 delivers the whole
    // body in one call; the results must be the same.
    for (std::size_t piece : {1u, 3u, 7u, 64u, 100000u}) {
        std::vector<Part> parts;
        std::string error;
        ASSERT_TRUE(parse(QT_BOUNDARY, qtStyleBody(), parts, error, piece)) << piece << ": " << error;
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].name, "title");
        EXPECT_FALSE(parts[0].filename);
        EXPECT_EQ(parts[0].data, "My tune");
        EXPECT_EQ(parts[1].name, "Filedata");
        EXPECT_EQ(parts[1].filename, "My tune.mp3");
        EXPECT_EQ(parts[1].contentType, "application/octet-stream");
        EXPECT_EQ(parts[1].data, "ID3\x03\r\n--not-the-boundary\r\n\r\n");
        EXPECT_TRUE(parts[1].ended);
    }
}

TEST(MultipartParserTest, RefusesMalformedBodies) {
    const std::string b = "XyZ";
    const std::string disposition = "Content-Disposition: form-data; name=\"f\"; filename=\"a.mp3\"\r\n\r\n";
    struct Case {
        const char* what;
        std::string body;
    };
    // Apart from the empty one, each body departs from a well-formed one at the point its label
    // names.
    const std::vector<Case> cases = {
        {"empty body", ""},
        {"no closing boundary", "--XyZ\r\n" + disposition + "data"},
        {"part without headers", "--XyZ\r\n\r\ndata\r\n--XyZ--"},
        {"part without disposition", "--XyZ\r\nContent-Type: text/plain\r\n\r\nx\r\n--XyZ--"},
        {"disposition not form-data",
         "--XyZ\r\nContent-Disposition: attachment; name=\"f\"\r\n\r\nx\r\n--XyZ--"},
        {"no field name", "--XyZ\r\nContent-Disposition: form-data; filename=\"a\"\r\n\r\nx\r\n--XyZ--"},
        {"unterminated quote", "--XyZ\r\nContent-Disposition: form-data; name=\"f\r\n\r\nx\r\n--XyZ--"},
        {"header without colon", "--XyZ\r\nContent-Disposition form-data\r\n\r\nx\r\n--XyZ--"},
        {"folded header", "--XyZ\r\nContent-Disposition: form-data;\r\n name=\"f\"\r\n\r\nx\r\n--XyZ--"},
        {"text after boundary", "--XyZ junk\r\n" + disposition + "x\r\n--XyZ--"},
        {"wrong boundary", "--Other\r\n" + disposition + "x\r\n--Other--"},
        {"headers too long", "--XyZ\r\nContent-Disposition: form-data; name=\"" + std::string(9000, 'n') +
                                 "\"\r\n\r\nx\r\n--XyZ--"},
        {"preamble too long", std::string(5000, 'p') + "\r\n--XyZ\r\n" + disposition + "x\r\n--XyZ--"},
    };
    for (const auto& c : cases) {
        std::vector<Part> parts;
        std::string error;
        EXPECT_FALSE(parse(b, c.body, parts, error, 5)) << c.what;
        // A body the parser itself rejects must come with a reason, unlike one a callback refused.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(MultipartParserTest, LimitsTheNumberOfParts) {
    std::string body;
    for (int i = 0; i < 17; ++i)
        body += "--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nv\r\n";
    body += "--B--\r\n";
    std::vector<Part> parts;
    std::string error;
    EXPECT_FALSE(parse("B", body, parts, error, 50));
    EXPECT_EQ(error, "too many parts");
}

TEST(MultipartParserTest, StopsWhenACallbackRefuses) {
    // Counts the calls to show that a refusal is final: the first feed() fails when the data
    // callback returns false, and the second fails without calling it again.
    int dataCalls = 0;
    MultipartParser parser(
        "B", [](const server::MultipartPartHeader&) { return true; },
        [&](std::string_view) {
            ++dataCalls;
            return false;
        },
        [] { return true; });
    EXPECT_FALSE(
        parser.feed("--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nsome data\r\n--B--\r\n"));
    EXPECT_FALSE(parser.feed("more"));
    EXPECT_EQ(dataCalls, 1);
    // An empty error tells the caller that its own callback stopped the parsing and the body was
    // not found malformed.
    EXPECT_TRUE(parser.error().empty());
}

TEST(MultipartParserTest, TakesTheBoundaryFromTheContentTypeQuotedOrNot) {
    using M = MultipartParser;
    EXPECT_EQ(M::boundaryFromContentType("multipart/form-data; boundary=abc123"), "abc123");
    EXPECT_EQ(M::boundaryFromContentType("multipart/form-data; boundary=\"" + QT_BOUNDARY + "\""),
              QT_BOUNDARY);
    // The type and the parameter name match in any letter case, and a quoted value runs to its
    // closing quote, so the blank inside is kept and the charset is left out.
    EXPECT_EQ(M::boundaryFromContentType("Multipart/Form-Data;BOUNDARY=\"a b\"; charset=utf-8"), "a b");
    EXPECT_EQ(M::boundaryFromContentType("multipart/form-data; charset=utf-8; boundary=xyz"), "xyz");
    // Refused are other media types, a missing or empty boundary, an unclosed quote, a character
    // not allowed in a boundary and a blank at its end.
    for (const char* bad :
         {"", "text/plain; boundary=abc", "multipart/form-data",
          "multipart/form-data; boundary=", "multipart/form-data; boundary=\"\"",
          "multipart/form-data; boundary=\"abc", "multipart/form-data; boundary=a<b",
          "multipart/mixed; boundary=abc", "multipart/form-data; boundary=\"ends with blank \""})
        EXPECT_FALSE(M::boundaryFromContentType(bad)) << bad;
    // 70 characters is the longest boundary MIME permits, so the two checks sit on either side of
    // that limit.
    EXPECT_FALSE(M::boundaryFromContentType("multipart/form-data; boundary=" + std::string(71, 'a')));
    EXPECT_TRUE(M::boundaryFromContentType("multipart/form-data; boundary=" + std::string(70, 'a')));
}
