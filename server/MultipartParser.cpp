/*
 * Splits a multipart/form-data body into its parts while it is still arriving, and reads the
 * boundary out of a Content-Type value. Each piece given to feed() joins one buffer, and step()
 * moves a state machine over it, from preamble to boundary line, headers, body and the next
 * boundary line, until more bytes are needed. Consumed bytes are erased from the front, so the
 * buffer begins where the current state has to look. A complete part gives one begin call, any
 * number of data calls and one end call. finish() must follow the last piece, since feed() also
 * returns true for a body that is cut short.
 */
#include "server/MultipartParser.h"
#include "server/HeaderText.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace server {

namespace {

constexpr std::string_view CRLF = "\r\n";

// Visible ASCII without the separators, the set for header names and parameter keys. Blanks,
// control characters and bytes from 127 up are outside it.
bool isTokenChar(unsigned char c) {
    static constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
    return c > 32 && c < 127 && separators.find(static_cast<char>(c)) == std::string_view::npos;
}

/// A header value of the form `type; key=value; key="quoted value"`: the type and its parameters (keys in
/// lower case). Nothing when the text does not follow that form.
struct HeaderValue {
    std::string type;
    // Values keep their case; quotes and backslash escapes are already removed.
    std::map<std::string, std::string> params;
};

// One index walks the text from left to right and is shared with skipSpace. From 'Form-Data;
// Name="a\"b"' come the type form-data, the key name and the value a"b.
std::optional<HeaderValue> parseHeaderValue(std::string_view text) {
    HeaderValue out;
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    skipSpace();
    std::size_t start = i;
    while (i < text.size() && text[i] != ';')
        ++i;
    out.type = lowerAscii(trimBlanks(text.substr(start, i - start)));
    if (out.type.empty())
        return std::nullopt;
    // Each round begins on a semicolon: the loop over the type and the check that closes a round
    // let nothing else through.
    while (i < text.size()) {
        ++i; // the ';'
        skipSpace();
        if (i == text.size())
            break; // a trailing ';' is harmless
        start = i;
        while (i < text.size() && isTokenChar(static_cast<unsigned char>(text[i])))
            ++i;
        std::string key = lowerAscii(text.substr(start, i - start));
        skipSpace();
        // The empty key also covers two semicolons in a row, so "form-data;; name=x" is refused.
        if (key.empty() || i == text.size() || text[i] != '=')
            return std::nullopt;
        ++i;
        skipSpace();
        std::string value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                // The character after a backslash is taken literally, so an escaped quote does not
                // close the value. A backslash that ends the text is kept as itself, and the value
                // then counts as unclosed.
                if (c == '\\' && i < text.size()) {
                    value += text[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            start = i;
            // An unquoted value is not held to token characters: "boundary=a=b" gives a=b. It
            // stops at a blank, so "boundary=a b" is refused below, where b stands in place of a
            // semicolon.
            while (i < text.size() && text[i] != ';' && text[i] != ' ' && text[i] != '\t')
                ++i;
            value = std::string(text.substr(start, i - start));
        }
        skipSpace();
        if (i < text.size() && text[i] != ';')
            return std::nullopt;
        out.params.emplace(std::move(key), std::move(value)); // the first of a repeated key wins
    }
    return out;
}

// The blank is in this set because a quoted boundary may have one inside; boundaryFromContentType
// refuses it at the end.
bool isBoundaryChar(unsigned char c) {
    static constexpr std::string_view others = "'()+_,-./:=? ";
    return std::isalnum(c) || others.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::optional<std::string> MultipartParser::boundaryFromContentType(std::string_view contentType) {
    auto value = parseHeaderValue(contentType);
    if (!value || value->type != "multipart/form-data")
        return std::nullopt;
    auto it = value->params.find("boundary");
    if (it == value->params.end())
        return std::nullopt;
    const std::string& b = it->second;
    if (b.empty() || b.size() > 70 || b.back() == ' ')
        return std::nullopt;
    if (!std::all_of(b.begin(), b.end(), [](unsigned char c) { return isBoundaryChar(c); }))
        return std::nullopt;
    return b;
}

MultipartParser::MultipartParser(std::string boundary, PartBegin onBegin, PartData onData, PartEnd onEnd)
    : MultipartParser(std::move(boundary), std::move(onBegin), std::move(onData), std::move(onEnd),
                      Limits{}) {}

// The boundary is taken as given, without its leading dashes and unchecked;
// boundaryFromContentType returns it in that form.
MultipartParser::MultipartParser(std::string boundary, PartBegin onBegin, PartData onData, PartEnd onEnd,
                                 Limits limits)
    : _delimiter("\r\n--" + boundary), _onBegin(std::move(onBegin)), _onData(std::move(onData)),
      _onEnd(std::move(onEnd)), _limits(limits),
      // The first boundary may open the body without a line break before it; one is put in front so that
      // every boundary looks the same.
      _buffer(CRLF) {}

// Returns false so that callers can return its result directly. Clearing the buffer invalidates
// views into it, so parseHeaders must not read its block after a failure.
bool MultipartParser::fail(std::string why) {
    _state = State::Failed;
    _error = std::move(why);
    _buffer.clear();
    return false;
}

bool MultipartParser::feed(std::string_view data) {
    if (_state == State::Failed)
        return false;
    if (_state == State::Done)
        return true; // the epilogue is ignored
    // Bytes left from the last call stay in front, so a boundary or header block split between two
    // pieces becomes whole again.
    _buffer.append(data);
    for (;;) {
        bool needMore = false;
        if (!step(needMore))
            return false;
        // One piece can hold several parts, so the steps go on until a state runs short of bytes
        // or the closing boundary is reached.
        if (needMore || _state == State::Done)
            return true;
    }
}

bool MultipartParser::finish() {
    if (_state == State::Done)
        return true;
    if (_state == State::Failed)
        return false;
    return fail("the body ends before its closing boundary");
}

// Makes at most one transition. True with needMore unset means that the state has moved on and the
// caller should step again; false comes only after fail().
bool MultipartParser::step(bool& needMore) {
    switch (_state) {
    case State::Preamble: {
        auto pos = _buffer.find(_delimiter);
        if (pos == std::string::npos) {
            // Keep only what could still be the start of a boundary.
            std::size_t keep = std::min(_buffer.size(), _delimiter.size() - 1);
            // With the boundary XYZ the delimiter has 7 bytes and 6 are kept, so a buffer of 100
            // bytes drops and counts 94. Kept bytes are counted only once they are dropped or
            // found to lie before the delimiter, so none counts twice.
            _preambleBytes += _buffer.size() - keep;
            _buffer.erase(0, _buffer.size() - keep);
            if (_preambleBytes > _limits.maxPreambleBytes)
                return fail("no boundary where the body begins");
            needMore = true;
            return true;
        }
        _preambleBytes += pos;
        if (_preambleBytes > _limits.maxPreambleBytes)
            return fail("no boundary where the body begins");
        _buffer.erase(0, pos + _delimiter.size());
        _state = State::AfterDelimiter;
        return true;
    }
    case State::AfterDelimiter: {
        if (_buffer.size() < 2) {
            needMore = true;
            return true;
        }
        // Tested before the line break is looked for, since the closing boundary may be the very
        // end of the body. It does not count as a part either.
        if (_buffer.compare(0, 2, "--") == 0) {
            _state = State::Done;
            _buffer.clear();
            return true;
        }
        auto pos = _buffer.find(CRLF);
        if (pos == std::string::npos) {
            // Without this bound the buffer would grow for as long as no line break came.
            if (_buffer.size() > 256)
                return fail("a boundary line does not end");
            needMore = true;
            return true;
        }
        // Only blanks may follow a boundary on its line.
        if (!std::all_of(_buffer.begin(), _buffer.begin() + static_cast<std::ptrdiff_t>(pos),
                         [](char c) { return c == ' ' || c == '\t'; }))
            return fail("text after a boundary");
        // With a limit of 16, the seventeenth part fails here, before its headers are read or its
        // begin callback runs.
        if (++_parts > _limits.maxParts)
            return fail("too many parts");
        _buffer.erase(0, pos + CRLF.size());
        _state = State::Headers;
        return true;
    }
    case State::Headers: {
        auto pos = _buffer.find("\r\n\r\n");
        // The boundary's own line break is already gone, so one here means an empty header block.
        // This has to come before pos is used, which could point to a double line break further
        // on, in the part's content.
        if (_buffer.compare(0, 2, CRLF) == 0)
            return fail("a part without headers");
        if (pos == std::string::npos) {
            if (_buffer.size() > _limits.maxHeaderBytes)
                return fail("a part's headers are too long");
            needMore = true;
            return true;
        }
        // One large piece can bring the whole block at once, and then the check above, made only
        // while its end is missing, never ran.
        if (pos > _limits.maxHeaderBytes)
            return fail("a part's headers are too long");
        MultipartPartHeader header;
        if (!parseHeaders(std::string_view(_buffer).substr(0, pos), header))
            return false;
        // The header holds copies of its strings, so the buffer can be cut before the callback
        // sees it.
        _buffer.erase(0, pos + 4);
        _state = State::Body;
        if (!_onBegin(header))
            return fail("");
        return true;
    }
    case State::Body: {
        auto pos = _buffer.find(_delimiter);
        if (pos == std::string::npos) {
            // The tail could be the start of a delimiter that the next piece completes, so it is
            // held back. If it turns out to be content, a later step passes it on.
            std::size_t keep = std::min(_buffer.size(), _delimiter.size() - 1);
            std::size_t ready = _buffer.size() - keep;
            if (ready > 0) {
                // The view points into the buffer and is invalid after the erase below, so the
                // callback must write or copy what it wants to keep.
                if (!_onData(std::string_view(_buffer).substr(0, ready)))
                    return fail("");
                _buffer.erase(0, ready);
            }
            needMore = true;
            return true;
        }
        // An empty part has its delimiter at position 0 and gets no data call, only begin and end.
        if (pos > 0 && !_onData(std::string_view(_buffer).substr(0, pos)))
            return fail("");
        // Reached only once the delimiter is seen. A part that breaks off earlier gets no end
        // call, so the receiver has to deal with its unfinished data.
        if (!_onEnd())
            return fail("");
        _buffer.erase(0, pos + _delimiter.size());
        _state = State::AfterDelimiter;
        return true;
    }
    case State::Done:
    case State::Failed:
        break;
    }
    return true;
}

// The block comes without its final line break, so the last line is the one where find() returns
// npos. Headers other than the two read here must still be well formed, but are otherwise ignored.
bool MultipartParser::parseHeaders(std::string_view block, MultipartPartHeader& out) {
    bool haveDisposition = false;
    while (!block.empty()) {
        auto end = block.find(CRLF);
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + CRLF.size());
        // A leading blank marks a continuation of the line before; such folded headers are
        // refused, not joined.
        if (line.empty() || line.front() == ' ' || line.front() == '\t')
            return fail("a malformed part header");
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return fail("a malformed part header");
        // A blank before the colon stays in the name and fails the token test, so "Name : x" is
        // refused.
        std::string name = lowerAscii(line.substr(0, colon));
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](unsigned char c) { return isTokenChar(c); }))
            return fail("a malformed part header");
        std::string_view value = trimBlanks(line.substr(colon + 1));
        if (name == "content-disposition") {
            if (haveDisposition)
                return fail("a part with two Content-Disposition headers");
            haveDisposition = true;
            auto parsed = parseHeaderValue(value);
            if (!parsed || parsed->type != "form-data")
                return fail("a part that is not form data");
            auto fieldName = parsed->params.find("name");
            if (fieldName == parsed->params.end())
                return fail("a part without a field name");
            out.name = fieldName->second;
            if (auto file = parsed->params.find("filename"); file != parsed->params.end())
                out.filename = file->second;
        } else if (name == "content-type") {
            // A repeated Content-Type replaces the earlier one, unlike a repeated parameter, where
            // the first stays.
            out.contentType = std::string(value);
        }
    }
    if (!haveDisposition)
        return fail("a part without Content-Disposition");
    return true;
}

} // namespace server
