#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server {

/// What a form upload needs from one part's headers.
struct MultipartPartHeader {
    std::string name;                    ///< the form-field name of Content-Disposition
    std::optional<std::string> filename; ///< set when the part carries a file (it may be empty)
    std::string contentType;             ///< as sent; never trusted for what the content is
};

/// Reads a multipart/form-data body piece by piece as it arrives, so a file part goes straight to disk
/// and never has to sit in memory whole. Every size it keeps is bounded by its limits.
class MultipartParser {
public:
    struct Limits {
        std::size_t maxHeaderBytes = 8192;   ///< one part's header block
        std::size_t maxParts = 16;           ///< parts in one body
        std::size_t maxPreambleBytes = 4096; ///< text before the first boundary
    };
    /// Each callback returns false to stop the parse (the caller keeps its own reason).
    using PartBegin = std::function<bool(const MultipartPartHeader&)>;
    using PartData = std::function<bool(std::string_view)>;
    using PartEnd = std::function<bool()>;

    MultipartParser(std::string boundary, PartBegin onBegin, PartData onData, PartEnd onEnd);
    MultipartParser(std::string boundary, PartBegin onBegin, PartData onData, PartEnd onEnd, Limits limits);

    /// Takes the next piece of the body. Returns false once the body is malformed or a callback refused;
    /// every later call then returns false too.
    bool feed(std::string_view data);
    /// Call when the body has ended: false unless the closing boundary was seen.
    bool finish();
    /// Why the parse failed, in a few words; empty when a callback stopped it.
    const std::string& error() const { return _error; }

    /// The boundary of a "multipart/form-data" content type, quoted or not; nothing for any other type or
    /// for a boundary that is missing, empty, longer than 70 characters or made of characters it may not use.
    static std::optional<std::string> boundaryFromContentType(std::string_view contentType);

private:
    enum class State { Preamble, AfterDelimiter, Headers, Body, Done, Failed };

    bool fail(std::string why);
    bool step(bool& needMore);
    bool parseHeaders(std::string_view block, MultipartPartHeader& out);

    std::string _delimiter;
    PartBegin _onBegin;
    PartData _onData;
    PartEnd _onEnd;
    Limits _limits;
    State _state = State::Preamble;
    std::string _buffer;
    std::size_t _preambleBytes = 0;
    std::size_t _parts = 0;
    std::string _error;
};

} // namespace server
