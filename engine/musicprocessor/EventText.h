#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace engine {

/// A text field of a `MusicEvent` that costs one pointer while it has never held a text. Notes, which are
/// most events, carry no text at all, so their texts take no memory beyond that; a text once held keeps
/// its storage when it is emptied or replaced, so a warmed-up event copies texts without allocating.
class EventText {
public:
    EventText() = default;
    EventText(const EventText& other) { *this = other.view(); }
    EventText(EventText&&) noexcept = default;
    EventText& operator=(const EventText& other) {
        if (&other != this)
            *this = other.view();
        return *this;
    }
    EventText& operator=(EventText&&) noexcept = default;
    ~EventText() = default;

    /// Replaces the text; an empty one allocates nothing where there was no storage yet.
    EventText& operator=(std::string_view text) {
        if (_text)
            _text->assign(text);
        else if (!text.empty())
            _text = std::make_unique<std::string>(text);
        return *this;
    }

    std::string_view view() const { return _text ? std::string_view(*_text) : std::string_view(); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return !_text || _text->empty(); }
    std::size_t size() const { return _text ? _text->size() : 0; }

    friend bool operator==(const EventText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const EventText& a, const EventText& b) { return a.view() == b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const EventText& text) { return out << text.view(); }

private:
    std::unique_ptr<std::string> _text;
};

} // namespace engine
